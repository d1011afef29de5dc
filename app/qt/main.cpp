// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "frmmain.h"
#include "startup.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// On a Wayland desktop with an X server at hand (Xwayland, which GNOME and Plasma start), the
// window goes to X11: only there can it stand at its place, stay off the taskbar and ask for
// a frame without minimize and maximize buttons. Qt would take Wayland first there. Wayland
// stays the second choice, for a session whose X server has gone. The user's own choice of
// platform (QT_QPA_PLATFORM) stands, as Qt reads it: set and not empty, as a display's name is
// only when not empty.
bool PrefersX11()
{
    const bool waylandSession =
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland";
    return waylandSession && !qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

} // namespace

int main(int, char **)
{
    // The program takes no arguments: not even Qt's own (-platform, -style, ...) reach it. It
    // gives Qt the one it needs itself.
    char name[] = "color-configure";
    char platformOption[] = "-platform";
    char platforms[] = "xcb;wayland";
    std::vector<char *> arguments = {name};
    if (PrefersX11())
        arguments.insert(arguments.end(), {platformOption, platforms});
    int count = int(arguments.size());
    arguments.push_back(nullptr);

    // The swatch's text box is built on the private layout of the Qt it was compiled with
    // (window/qt/textbox.h); on another it would draw wrong or crash.
    if (std::strcmp(qVersion(), QT_VERSION_STR) != 0) {
        std::fprintf(stderr, "color-configure: built for Qt %s, cannot run with Qt %s\n", QT_VERSION_STR, qVersion());
        return EXIT_FAILURE;
    }

    HoldStartupMessages();
    QApplication application(count, arguments.data());
    RunWithMessages();
    QApplication::setApplicationVersion(QStringLiteral(APP_VERSION));
    // Set before the window exists, so that it is linked to its desktop entry and icon.
    QApplication::setDesktopFileName(QStringLiteral(APP_ID));

    frmMain form;
    form.show();
    // Some window managers (openbox) give a new window that stays off the taskbar no focus unless
    // it asks; without it the keys would not reach HScroll1 until the user clicks the window.
    form.activateWindow();
    return application.exec();
}
