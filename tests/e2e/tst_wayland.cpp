// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "desktops.h"
#include "mixer.h"

#include <QTest>

// The program under a Wayland compositor with no X server, or with one that has gone: it opens,
// and a screen reader sees its window, captions and bars. Where the compositor has started an
// X server (the desktops' Xwayland), the program takes it, unless the user asks for Wayland.
class tst_Wayland : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void opens_data();
    void opens();
    void userPlatform_data();
    void userPlatform();
};

void tst_Wayland::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void tst_Wayland::opens_data()
{
    QTest::addColumn<bool>("xServerGone");
    QTest::newRow("no X server") << false;
    // As after Xwayland has ended: the program goes on to Wayland.
    QTest::newRow("DISPLAY names an X server that has gone") << true;
}

void tst_Wayland::opens()
{
    QFETCH(bool, xServerGone);
    e2e::Session xSession({.windowManager = e2e::WindowManager::None});
    QStringList variables;
    if (xServerGone) {
        QVERIFY2(xSession.start() && xSession.stopDisplayServer(), qPrintable(xSession.failure()));
        variables << QStringLiteral("DISPLAY=") + xSession.environment().value(QStringLiteral("DISPLAY"));
    }
    e2e::Mixer mixer({.server = e2e::DisplayServer::Wayland, .programVariables = variables});
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    QCOMPARE(mixer.reader().name(mixer.window()), QStringLiteral("Color Configure"));
    QVERIFY2(mixer.reads(0, 0, 0), qPrintable(mixer.failure()));
    for (const char *bar : {"HScroll1", "HScroll2", "HScroll3"})
        QCOMPARE(mixer.reader().roleName(mixer.control(bar)), QStringLiteral("scroll bar"));
    // Wayland places windows itself: the design's position is not honoured, and not missed.
    QCOMPARE(mixer.session().program().state(), QProcess::Running);
    QCOMPARE(mixer.session().program().readAllStandardError(), QByteArray());
}

void tst_Wayland::userPlatform_data()
{
    QTest::addColumn<e2e::Desktop>("desktop");
    for (const e2e::Desktop &desktop : e2e::Desktops()) {
        if (desktop.options.server == e2e::DisplayServer::Wayland)
            QTest::newRow(qPrintable(desktop.name)) << desktop;
    }
}

// A user who asks Qt for Wayland gets it: once the window is active, with the focus in it, the
// X server has none of it.
void tst_Wayland::userPlatform()
{
    QFETCH(const e2e::Desktop, desktop);
    e2e::SessionOptions options = desktop.options;
    options.programVariables << QStringLiteral("QT_QPA_PLATFORM=wayland");
    e2e::Mixer mixer(options);
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    QVERIFY2(mixer.waitForFocus("HScroll1"), qPrintable(mixer.failure()));
    QCOMPARE(mixer.session().programWindows(), QList<xcb_window_t>());
}

QTEST_GUILESS_MAIN(tst_Wayland)
#include "tst_wayland.moc"
