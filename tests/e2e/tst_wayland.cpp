// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "desktops.h"
#include "mixer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// The program under a Wayland compositor with no X server, or with one that has gone, or beside
// an X server under a compositor that never answers: it opens, and a screen reader sees its
// window, captions and bars. Where the compositor has started an X server (the desktops'
// Xwayland), the program takes it, unless the user asks for Wayland.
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

namespace {

// A compositor that has hung, or been stopped: its socket takes a client's connection, and
// nothing ever comes back.
class SilentCompositor
{
public:
    SilentCompositor()
    {
        const QByteArray path = QFile::encodeName(folder_.filePath(QStringLiteral("wayland-0")));
        sockaddr_un address = {.sun_family = AF_UNIX, .sun_path = {}};
        if (!folder_.isValid() || path.size() >= qsizetype(sizeof address.sun_path))
            return;
        std::copy(path.begin(), path.end(), address.sun_path);
        socket_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (socket_ >= 0 && ::bind(socket_, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0
            && ::listen(socket_, 8) == 0)
            path_ = QString::fromLocal8Bit(path);
    }
    ~SilentCompositor()
    {
        if (socket_ >= 0)
            ::close(socket_);
    }
    Q_DISABLE_COPY_MOVE(SilentCompositor)

    // Where it listens, as WAYLAND_DISPLAY may name it; empty when it could not.
    QString path() const { return path_; }

private:
    QTemporaryDir folder_;
    int socket_ = -1;
    QString path_;
};

} // namespace

void tst_Wayland::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void tst_Wayland::opens_data()
{
    QTest::addColumn<bool>("xServerGone");
    QTest::addColumn<bool>("compositorSilent");
    QTest::newRow("no X server") << false << false;
    // As after Xwayland has ended: the program goes on to Wayland.
    QTest::newRow("DISPLAY names an X server that has gone") << true << false;
    // The program asks the compositor its outputs' sizes before it opens, and must not wait on
    // one that never tells them: its window comes up on the X server, with the focus.
    QTest::newRow("X server up, compositor silent") << false << true;
}

void tst_Wayland::opens()
{
    QFETCH(bool, xServerGone);
    QFETCH(bool, compositorSilent);
    e2e::Session xSession({.windowManager = e2e::WindowManager::None});
    const SilentCompositor silent;
    QStringList variables;
    if (xServerGone) {
        QVERIFY2(xSession.start() && xSession.stopDisplayServer(), qPrintable(xSession.failure()));
        variables << QStringLiteral("DISPLAY=") + xSession.environment().value(QStringLiteral("DISPLAY"));
    }
    if (compositorSilent) {
        QVERIFY2(!silent.path().isEmpty(), "cannot listen on a socket of this test's own");
        variables << QStringLiteral("XDG_SESSION_TYPE=wayland") << QStringLiteral("WAYLAND_DISPLAY=") + silent.path();
    }
    e2e::Mixer mixer({.server = compositorSilent ? e2e::DisplayServer::X11 : e2e::DisplayServer::Wayland,
                      .programVariables = variables});
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    QCOMPARE(mixer.reader().name(mixer.window()), QStringLiteral("Color Configure"));
    QVERIFY2(mixer.reads(0, 0, 0), qPrintable(mixer.failure()));
    for (const char *bar : {"HScroll1", "HScroll2", "HScroll3"})
        QCOMPARE(mixer.reader().roleName(mixer.control(bar)), QStringLiteral("scroll bar"));
    // Wayland places windows itself: the design's position is not honoured, and not missed; nor
    // is a compositor that did not answer.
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
