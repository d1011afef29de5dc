// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "frmmain.h"
#include "platform.h"
#include "startup.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// On a Wayland desktop with an X server at hand (Xwayland, which GNOME and Plasma start), the
// platform Qt tries first: X11 where the compositor gives X11 programs the screen's own pixels
// (platform.h), Wayland where it would scale the window up. The other stays the second choice,
// for a session that lacks it. Elsewhere, and where the user has chosen a platform
// (QT_QPA_PLATFORM, as Qt reads it: set and not empty, as a display's name is only when not
// empty), none: Qt's own choice. On X11 there, Qt is also given each output's own scale where
// they differ, unless the user has set Qt's scaling.
std::optional<Platform> FirstPlatform()
{
    const bool waylandSession =
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland";
    if (!waylandSession || qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return std::nullopt;
    const XScreen xScreen = LookAtXScreen();
    const std::vector<WaylandOutput> waylandOutputs = WaylandOutputs();
    if (ChoosePlatform(SizesOf(xScreen.outputs), ModesOf(waylandOutputs)) == Platform::Wayland)
        return Platform::Wayland;
    const std::string factors = ScreenScaleFactors(xScreen, waylandOutputs);
    const bool userScaling = qEnvironmentVariableIsSet("QT_SCREEN_SCALE_FACTORS")
                             || qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING")
                             || qEnvironmentVariableIsSet("QT_USE_PHYSICAL_DPI");
    if (!factors.empty() && !userScaling)
        qputenv("QT_SCREEN_SCALE_FACTORS", factors.c_str());
    return Platform::X11;
}

} // namespace

int main(int, char **)
{
    // The swatch's text box is built on the private layout of the Qt it was compiled with
    // (window/qt/textbox.h); on another it would draw wrong or crash.
    if (std::strcmp(qVersion(), QT_VERSION_STR) != 0) {
        std::fprintf(stderr, "color-configure: built for Qt %s, cannot run with Qt %s\n", QT_VERSION_STR, qVersion());
        return EXIT_FAILURE;
    }

    // The program takes no arguments: not even Qt's own (-platform, -style, ...) reach it. It
    // gives Qt the one it needs itself, from arrays of its own that live as long as the
    // application, which keeps the pointers.
    char name[] = "color-configure";
    char platformOption[] = "-platform";
    char x11First[] = "xcb;wayland";
    char waylandFirst[] = "wayland;xcb";
    std::vector<char *> arguments = {name};
    if (const std::optional<Platform> first = FirstPlatform())
        arguments.insert(arguments.end(), {platformOption, *first == Platform::X11 ? x11First : waylandFirst});
    int count = int(arguments.size());
    arguments.push_back(nullptr);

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
