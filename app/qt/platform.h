// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#pragma once

#include <string>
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
// (Xwayland's monitors) has fewer pixels than the same output has in its Wayland mode. The two
// lists pair up largest to largest; when they do not pair up at all (no outputs on a side, or
// an output that came or went between the two looks), nothing says the compositor scales, and
// the window stays on X11.
Platform ChoosePlatform(std::vector<OutputSize> xOutputs, std::vector<OutputSize> waylandModes);

// An output of the X server as its X11 programs draw on it: a RandR monitor, which Qt's X11
// platform makes a screen of the same name.
struct XOutput {
    std::string name;
    int x = 0;
    int y = 0;
    OutputSize size;
    bool primary = false;
};

// The X server's screen at DISPLAY: its outputs, or its root window alone (without a name) where
// the server has no RandR 1.5; and the dots per inch that Xft.dpi sets for its programs, 0 where
// none is set. No outputs when it cannot be reached.
struct XScreen {
    std::vector<XOutput> outputs;
    int dpi = 0;
};
XScreen LookAtXScreen();

// An output of the Wayland compositor: its place in the compositor's space, its current mode (the
// screen's own pixels) and the whole scale it asks clients to draw at.
struct WaylandOutput {
    int x = 0;
    int y = 0;
    OutputSize mode;
    int scale = 1;
};

// The outputs of the Wayland compositor at WAYLAND_DISPLAY. Empty when it cannot be reached or
// does not tell them within half a second.
std::vector<WaylandOutput> WaylandOutputs();

std::vector<OutputSize> SizesOf(const std::vector<XOutput> &outputs);
std::vector<OutputSize> ModesOf(const std::vector<WaylandOutput> &outputs);

// Where the window stays on X11 beside a compositor whose outputs have scales of their own (a
// laptop at 200 % beside a monitor at 100 %), Xft.dpi tells X11 programs one scale for all of
// them, the primary output's; each output's own comes from the compositor. The scale of each of
// Qt's screens, as QT_SCREEN_SCALE_FACTORS takes it ("NAME=2;NAME=1"), so that the window is
// drawn at the scale of the output it is on. Empty where every output has the same scale, where
// the two sides' outputs do not pair up (at the same places, of the same pixels), or
// where Xft.dpi is not the primary output's whole scale (a larger text setting, or a fractional
// scale told in whole numbers): there Xft.dpi alone speaks, as before.
std::string ScreenScaleFactors(const XScreen &screen, const std::vector<WaylandOutput> &waylandOutputs);
