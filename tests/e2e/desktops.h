// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#pragma once

#include "session.h"

#include <QMetaType>
#include <QString>

#include <span>

// The desktops a user runs the program under, each as a session gives it: its display server
// and window manager, and what that window manager does with the window's frame hints.
namespace e2e {

struct Desktop {
    QString name;
    SessionOptions options;
    // It offers minimize for every normal window, whatever the window's Motif hints say (KWin's
    // own policy, and openbox's); otherwise it takes minimize, like maximize, from the hints.
    bool minimizesAnyWindow = false;
    // It gives a window that has no icon one of its own in _NET_WM_ICON, for taskbars and
    // pagers to show (openbox's default icon).
    bool iconsAnyWindow = false;
    // The frame takes the X server's input, as XTest gives it. A Wayland compositor takes the
    // input for the frames it draws from its own seat: there XTest reaches the window alone.
    bool frameTakesXInput = true;
};

// Every desktop the frame rows run under.
std::span<const Desktop> Desktops();

// Column desktop: one row for each desktop, tagged with its name.
void AddDesktopRows();

} // namespace e2e

Q_DECLARE_METATYPE(e2e::Desktop)
