// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#pragma once

#include "color.h"
#include "design.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QRect>
#include <QString>

#include <optional>
#include <string>
#include <string_view>

class HScrollBar;
class QLabel;
class QLineEdit;
class QPaintDevice;
class QWidget;

// How the design's units map onto Qt: twips onto pixels, ColorValues onto the platform's
// palette, the design's font onto the faces this machine has.

// The design's place in pixels at the device's logical dpi.
QRect TwipsToPixels(const TwipRect &twips, const QPaintDevice &device);

// A plain colour as it is; a system colour through the running platform's palette. An index
// the platform has no colour for gives black, as the system-colour lookup does where it came from.
QColor ToQColor(ColorValue color);

// Sets one colour of the widget's palette; with the widget's backgroundRole() or
// foregroundRole() it is the colour the widget paints its background or its text with.
void SetColor(QWidget &widget, QPalette::ColorRole role, ColorValue color);

// The operations of the window's event procedures and DoColor on Qt's controls.
ChannelValue Position(const HScrollBar &bar);
void SetBackColor(QLineEdit &box, ColorValue color);
void SetCaption(QLabel &label, const std::string &text);
// Closes the window; nothing its controls still have queued reaches its procedures.
void Unload(QWidget &form);
// Leaves the event loop, with status 0.
void End();

// The design's texts are UTF-8.
QString ToQString(std::string_view text);

// The design's font, or a sans-serif face of near metrics where this machine lacks it.
QFont ToQFont(const FontDesign &font);

// Takes note of the connection to the X server, on the GUI thread once the platform is up, so
// that DisplayConnectionBroken can be asked from whatever thread Qt logs on: the platform
// itself may be asked only on the GUI thread.
void WatchDisplayConnection();
// Whether that connection has failed. The X11 platform notices only at its next turn of the
// event loop, and may first complain about requests that failed with it. Empty where the
// platform has no connection state to ask (Wayland, offscreen), and once the program quits.
std::optional<bool> DisplayConnectionBroken();

// Asks the window manager to leave the window off the taskbar. Qt has no such setting, so the
// standard window state is set on the native window before it is first shown; platforms
// without it (Wayland, offscreen) are left as they are.
void KeepOutOfTaskbar(QWidget &window);
