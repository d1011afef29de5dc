// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "desktops.h"

#include <QTest>

namespace e2e {

// Holds the table of desktops that tests run under and turns it into QTest data rows, one for each
// entry; a field an entry leaves out keeps its default, so icewm has minimizesAnyWindow false and
// frameTakesXInput true.
std::span<const Desktop> Desktops()
{
    // Static, because the returned span only points at the array and must stay valid after the
    // call.
    static const Desktop desktops[] = {
        {.name = QStringLiteral("icewm"), .options = {.windowManager = WindowManager::IceWM}},
        {.name = QStringLiteral("openbox"),
         .options = {.windowManager = WindowManager::Openbox},
         .minimizesAnyWindow = true,
         .iconsAnyWindow = true},
        {.name = QStringLiteral("GNOME X11 (mutter)"), .options = {.windowManager = WindowManager::Mutter}},
        {.name = QStringLiteral("Plasma X11 (KWin)"),
         .options = {.windowManager = WindowManager::KWin},
         .minimizesAnyWindow = true},
        // The program is an X11 window there too, on the X server the compositor starts.
        {.name = QStringLiteral("GNOME Wayland (mutter, Xwayland)"),
         .options = {.server = DisplayServer::Wayland, .compositor = Compositor::Mutter},
         .frameTakesXInput = false},
        {.name = QStringLiteral("Plasma Wayland (KWin, Xwayland)"),
         .options = {.server = DisplayServer::Wayland, .compositor = Compositor::KWin},
         .minimizesAnyWindow = true,
         .frameTakesXInput = false},
    };
    return desktops;
}

void AddDesktopRows()
{
    // The column has to exist before a row is filled, and its type must be known to Qt's meta-type
    // system.
    QTest::addColumn<Desktop>("desktop");
    for (const Desktop &desktop : Desktops())
        QTest::newRow(qPrintable(desktop.name)) << desktop;
}

} // namespace e2e
