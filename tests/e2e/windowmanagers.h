// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QPoint>
#include <QSize>

// The window managers a session starts on its X server, and the desktops' compositors that
// start an X server of their own for X11 programs and manage its windows.
namespace e2e {

// The Wayland compositor. weston serves Wayland alone; a desktop's own starts an X server for
// X11 programs (Xwayland), which the session then connects to for its X11 checks and input,
// and is that server's window manager: GNOME's mutter, Plasma's KWin.
enum class Compositor { Weston, Mutter, KWin };

// How a desktop's Wayland compositor serves X11 programs on an output of a scale above 1.
enum class XwaylandScaling {
    // Its logical pixels, fewer than the output's, and it scales their windows up: mutter's
    // fractional scaling (scale-monitor-framebuffer), KWin's "scaled by the system".
    Logical,
    // The output's own pixels, which the programs fill at Xft.dpi: mutter's whole-number scaling,
    // KWin's "apply scaling themselves".
    OwnPixels,
    // mutter 48's fractional scaling with xwayland-native-scaling: the logical pixels times the
    // next whole scale, which mutter scales down.
    NextWholeScale,
};

// A desktop compositor's one output, of 2560 x 1440 pixels, at a scale as the desktop's display
// settings set it.
struct OutputScale {
    double scale = 1;
    XwaylandScaling xwayland = XwaylandScaling::OwnPixels;
};

// One of the session's monitors (SessionOptions::monitors), as a desktop's display settings lay
// them out: its size in its own pixels, its place in the layout (in those pixels where X11
// programs get them, else in logical pixels), its scale, and whether it is the primary one.
struct Monitor {
    QSize size;
    QPoint place;
    double scale = 1;
    bool primary = false;
};

// The window manager on X11. icewm focuses a new window, honours the Motif frame hints and adds
// no icon of its own to a window that has none; openbox focuses a new window that stays off the
// taskbar only when the window asks for it. Mutter (GNOME's) and KWin (KDE Plasma's, with its
// Breeze frame) composite: what the screen shows of a window is their picture of it.
enum class WindowManager { None, IceWM, Openbox, Mutter, KWin };

} // namespace e2e
