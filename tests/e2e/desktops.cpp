// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "desktops.h"

#include <QTest>

namespace e2e {

std::span<const Desktop> Desktops()
{
    static const Desktop desktops[] = {
        {.name = QStringLiteral("icewm"), .options = {.windowManager = WindowManager::IceWM}},
        {.name = QStringLiteral("GNOME X11 (mutter)"), .options = {.windowManager = WindowManager::Mutter}},
        {.name = QStringLiteral("Plasma X11 (KWin)"),
         .options = {.windowManager = WindowManager::KWin},
         .minimizesAnyWindow = true},
    };
    return desktops;
}

void AddDesktopRows()
{
    QTest::addColumn<Desktop>("desktop");
    for (const Desktop &desktop : Desktops())
        QTest::newRow(qPrintable(desktop.name)) << desktop;
}

} // namespace e2e
