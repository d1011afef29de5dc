// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#pragma once

#include <vector>

// Which of Qt's platforms the window takes on a Wayland desktop that runs an X server for X11
// programs beside it (Xwayland, as GNOME and Plasma do). On X11 the window stands at its place,
// stays off the taskbar and has a frame without minimize and maximize buttons; but where the
// compositor gives X11 programs fewer pixels than the screen has and scales their windows up,
// every caption comes out blurred, and legible text on every use outranks a place seen once.

// A screen's size in its own pixels.
struct OutputSize {
    int width = 0;
    int height = 0;
};

enum class Platform { X11, Wayland };

// X11, unless the compositor scales X11 windows up: some output that X11 programs see
// (Xwayland's CRTCs) has fewer pixels than the same output has in its Wayland mode. The two
// lists pair up largest to largest; when they do not pair up at all (no outputs on a side, or
// an output that came or went between the two looks), nothing says the compositor scales, and
// the window stays on X11.
Platform ChoosePlatform(std::vector<OutputSize> xOutputs, std::vector<OutputSize> waylandModes);

// The sizes of the outputs of the X server and screen at DISPLAY, as its X11 programs draw on
// them: each active CRTC's, or the root window's where the server has no RandR 1.3. Empty when
// it cannot be reached.
std::vector<OutputSize> XOutputSizes();

// The current mode of each output of the Wayland compositor at WAYLAND_DISPLAY: the screen's
// own pixels. Empty when it cannot be reached or does not tell them within half a second.
std::vector<OutputSize> WaylandOutputModes();
