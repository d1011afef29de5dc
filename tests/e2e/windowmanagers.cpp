// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "windowmanagers.h"

#include "session.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

namespace e2e {

bool Session::startWindowManager()
{
    QString manager;
    QStringList arguments;
    switch (options_.windowManager) {
    case WindowManager::None:
    case WindowManager::IceWM:
        manager = QStringLiteral("icewm");
        break;
    case WindowManager::Openbox:
        manager = QStringLiteral("openbox");
        break;
    case WindowManager::Mutter:
        manager = QStringLiteral("mutter");
        arguments = {QStringLiteral("--x11"), QStringLiteral("--replace"), QStringLiteral("--sm-disable")};
        break;
    case WindowManager::KWin:
        manager = QStringLiteral("kwin_x11");
        // Its frame is Breeze's, the decoration it takes by default.
        arguments = {QStringLiteral("--replace")};
        break;
    }
    launch(manager, manager, arguments, desktopEnvironment());
    return waitForWindowManager(manager);
}

QProcessEnvironment Session::desktopEnvironment() const
{
    // A desktop's window manager keeps its settings and caches where the user's are; here they
    // are the session's own, and GNOME's settings are its defaults.
    QProcessEnvironment managerEnvironment = environment();
    for (const char *folder : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        managerEnvironment.insert(Text(folder), runtimeDir_.filePath(Text(folder).toLower()));
    managerEnvironment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    return managerEnvironment;
}

bool Session::waitForWindowManager(const QString &manager)
{
    const bool managing = QTest::qWaitFor(
        [this] {
            const QList<quint32> check = property32(root_, "_NET_SUPPORTING_WM_CHECK");
            return !check.isEmpty() && property32(check.front(), "_NET_SUPPORTING_WM_CHECK") == check;
        },
        kPatienceMs);
    if (!managing)
        return fail(manager + QStringLiteral(" did not come up"));

    // A desktop's Wayland compositor manages X11 windows once it has said so above, whatever
    // windowManager says. mutter 48 there gives the probe below no focus, and mutter 43 leaves it
    // without now and then; the program asks for the focus itself (QWidget::activateWindow).
    if (options_.server == DisplayServer::Wayland)
        return true;
    // openbox gives a new window no focus of its own accord on a server that has seen no input
    // yet; the program asks for it, and the test of that is the program's window itself.
    if (options_.windowManager == WindowManager::Openbox)
        return true;
    // Mutter and KWin draw what the screen shows once they own the compositing manager's
    // selection; mutter 43 gives a window as bare as the probe below no focus.
    if (options_.windowManager == WindowManager::Mutter || options_.windowManager == WindowManager::KWin)
        return QTest::qWaitFor([this] { return composited(); }, kPatienceMs)
               || fail(manager + QStringLiteral(" does not composite"));
    // Ready once it gives a new window the keyboard, as the program's window will need, and lets
    // the window go again once it is destroyed: its list of clients names it no more. (icewm
    // 3.7 may go on naming a destroyed window active until another one takes the focus.)
    const xcb_window_t probe = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, probe, root_, 0, 0, 16, 16, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const quint32 acceptsFocus[] = {1, 1}; // WM_HINTS: InputHint, input
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, probe, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 2,
                        acceptsFocus);
    xcb_map_window(connection_, probe);
    xcb_flush(connection_);
    const auto listed = [&] { return property32(root_, "_NET_CLIENT_LIST").contains(probe); };
    const bool focusing = QTest::qWaitFor([&] { return listed() && hasKeyboard(probe); }, kPatienceMs);
    const QList<quint32> active = property32(root_, "_NET_ACTIVE_WINDOW");
    const QString seen = QStringLiteral("the active window is %1, the new one %2 (%3)")
                             .arg(active.isEmpty() ? QStringLiteral("unset") : QString::number(active.front(), 16))
                             .arg(probe, 0, 16)
                             .arg(listed() ? QStringLiteral("managed") : QStringLiteral("unmanaged"));
    xcb_destroy_window(connection_, probe);
    xcb_flush(connection_);
    if (!focusing)
        return fail(manager + QStringLiteral(" does not focus a new window: ") + seen);
    return QTest::qWaitFor([&] { return !listed(); }, kPatienceMs)
           || fail(manager + QStringLiteral(" still manages a window that has gone"));
}

bool Session::startDesktopCompositor()
{
    // The compositor starts this once it serves, with the environment it gives its clients: it
    // leaves the X display and its cookie's file for the session, then stays, as mutter ends
    // with it. The compositor puts it in a process group of its own, out of the session's
    // reach: it stays until the session lets go of the pipe it reads, and the kernel lets go of
    // it too if the test dies.
    const QString told = runtimeDir_.filePath(QStringLiteral("xwayland"));
    const QString held = runtimeDir_.filePath(QStringLiteral("held"));
    if (::mkfifo(QFile::encodeName(held).constData(), 0600) != 0
        || (compositorHold_ = ::open(QFile::encodeName(held).constData(), O_RDWR | O_CLOEXEC)) < 0)
        return fail(QStringLiteral("cannot make the pipe %1").arg(held));
    const QString reporter = runtimeDir_.filePath(QStringLiteral("report-xwayland"));
    QFile script(reporter);
    if (!script.open(QIODevice::WriteOnly)
        || script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n%s\\n' \"$DISPLAY\" \"$XAUTHORITY\" > '%1.new' && "
                                       "mv '%1.new' '%1' && exec cat '%2' > /dev/null\n")
                            .arg(told, held)
                            .toLocal8Bit())
               < 0
        || !script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return fail(QStringLiteral("cannot write %1").arg(reporter));
    script.close();
    const QString screenWidth = QString::number(1280 * options_.dpi / 96);
    const QString screenHeight = QString::number(1024 * options_.dpi / 96);
    QString name;
    if (options_.compositor == Compositor::Mutter) {
        name = QStringLiteral("mutter");
        launch(name, name,
               QStringList{QStringLiteral("--wayland"), QStringLiteral("--headless"),
                           QStringLiteral("--virtual-monitor"), screenWidth + u'x' + screenHeight,
                           QStringLiteral("--wayland-display=") + waylandDisplay_, QStringLiteral("--"), reporter},
               desktopEnvironment());
    } else {
        name = QStringLiteral("kwin_wayland");
        QString program = name;
        // Debian gives kwin_wayland a file capability, which a container may refuse to grant: a
        // copy without it runs, under the same name, the only one KWin's own Qt platform
        // plugin loads in.
        QProcess probe;
        probe.start(program, {QStringLiteral("--version")});
        if (!probe.waitForFinished(kPatienceMs) && probe.error() == QProcess::FailedToStart) {
            const QDir folder(runtimeDir_.filePath(QStringLiteral("kwin")));
            program = folder.filePath(name);
            if (!folder.mkpath(QStringLiteral(".")) || !QFile::copy(QStringLiteral("/usr/bin/kwin_wayland"), program)
                || !QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner))
                return fail(QStringLiteral("kwin_wayland does not start (%1), nor can it be copied to %2")
                                .arg(probe.errorString(), program));
        }
        launch(name, program,
               {QStringLiteral("--virtual"), QStringLiteral("--xwayland"), QStringLiteral("--width"), screenWidth,
                QStringLiteral("--height"), screenHeight, QStringLiteral("--socket"), waylandDisplay_,
                QStringLiteral("--no-lockscreen"), reporter},
               desktopEnvironment());
    }
    QStringList lines;
    const bool serving = QTest::qWaitFor(
        [&] {
            QFile file(told);
            if (file.open(QIODevice::ReadOnly))
                lines = QString::fromLocal8Bit(file.readAll()).split(u'\n');
            return lines.size() >= 2;
        },
        kPatienceMs);
    if (!serving || lines.front().isEmpty())
        return fail(name + QStringLiteral(" did not start its X server"));
    display_ = lines.at(0);
    xAuthority_ = lines.at(1);
    return connectToX(xAuthority_) && waitForWindowManager(name);
}

} // namespace e2e
