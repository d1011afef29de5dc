// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "platform.h"
#include "session.h"

#include <QFileInfo>
#include <QTest>

#include <memory>
#include <optional>

#include <xcb/xcb.h>

// A session's X display stays its own while other X servers start beside it, each taking a
// display number the way it does: the program, started after them, still reaches it. Of a
// display's screens, the program measures the one DISPLAY names, the one its window opens on.
class tst_XDisplay : public QObject
{
    Q_OBJECT

public:
    enum class Neighbour {
        Xvfb, // asking for the session's number itself
        KWin, // KDE Plasma's Wayland session, whose Xwayland takes the first number it may
    };
    Q_ENUM(Neighbour)

private slots:
    void init();

    void staysTheSessions_data();
    void staysTheSessions();
    void measuresItsScreen_data();
    void measuresItsScreen();
};

void tst_XDisplay::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void tst_XDisplay::staysTheSessions_data()
{
    QTest::addColumn<Neighbour>("neighbour");
    QTest::newRow("Xvfb on the same number") << Neighbour::Xvfb;
    QTest::newRow("KWin's Wayland session with Xwayland") << Neighbour::KWin;
}

void tst_XDisplay::staysTheSessions()
{
    QFETCH(Neighbour, neighbour);
    e2e::Session session({.windowManager = e2e::WindowManager::None});
    QVERIFY2(session.start(), qPrintable(session.failure()));
    const QString display = session.environment().value(QStringLiteral("DISPLAY"));

    std::unique_ptr<e2e::Service> other;
    std::optional<e2e::Session> plasma;
    if (neighbour == Neighbour::Xvfb) {
        other = session.startBeside(QStringLiteral("Xvfb"), QStringLiteral("Xvfb"),
                                    {display, QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QProcess &server = other->process();
        QVERIFY2(server.waitForFinished(e2e::kPatienceMs), qPrintable(display + QStringLiteral(" taken twice")));
        const QString said = QString::fromLocal8Bit(server.readAllStandardError());
        QVERIFY2(said.contains(QStringLiteral("Server is already active for display %1").arg(display.mid(1))),
                 qPrintable(QStringLiteral("the other Xvfb said: ") + said));
    } else {
        // Its Xwayland has gone past the session's number once it has started.
        plasma.emplace(e2e::SessionOptions{.server = e2e::DisplayServer::Wayland, .compositor = e2e::Compositor::KWin});
        QVERIFY2(plasma->start(), qPrintable(plasma->failure()));
        QCOMPARE_NE(plasma->environment().value(QStringLiteral("DISPLAY")), display);
    }

    xcb_connection_t *client = xcb_connect(display.toLatin1().constData(), nullptr);
    const int error = xcb_connection_has_error(client);
    xcb_disconnect(client);
    const QString socket = QStringLiteral("/tmp/.X11-unix/X") + display.mid(1);
    QVERIFY2(error == 0, qPrintable(QStringLiteral("a new client of %1 fails (xcb error %2); %3 %4")
                                        .arg(display)
                                        .arg(error)
                                        .arg(socket, QFileInfo::exists(socket) ? QStringLiteral("is there")
                                                                               : QStringLiteral("is gone"))));
}

void tst_XDisplay::measuresItsScreen_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QList<QSize>>("sizes");
    const QList<QSize> first = {QSize(1280, 1024)};
    QTest::newRow("no screen named") << QString() << first;
    QTest::newRow("the first screen") << QStringLiteral(".0") << first;
    QTest::newRow("the second screen") << QStringLiteral(".1") << QList<QSize>{QSize(800, 600)};
    // Qt's X11 platform cannot open there either: nothing to measure.
    QTest::newRow("a screen the server lacks") << QStringLiteral(".2") << QList<QSize>();
}

void tst_XDisplay::measuresItsScreen()
{
    QFETCH(QString, screen);
    QFETCH(QList<QSize>, sizes);
    e2e::Session session({.windowManager = e2e::WindowManager::None, .secondScreen = QSize(800, 600)});
    QVERIFY2(session.start(), qPrintable(session.failure()));
    qputenv("DISPLAY", (session.environment().value(QStringLiteral("DISPLAY")) + screen).toLocal8Bit());
    QList<QSize> measured;
    for (const OutputSize &size : SizesOf(LookAtXScreen().outputs))
        measured << QSize(size.width, size.height);
    QCOMPARE(measured, sizes);
}

QTEST_GUILESS_MAIN(tst_XDisplay)
#include "tst_xdisplay.moc"
