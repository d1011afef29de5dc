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
// foregroundRole() it is the colour the widget paints its background or its text with. A
// system colour follows the platform's palette when it changes (FollowPalette).
void SetColor(QWidget &widget, QPalette::ColorRole role, ColorValue color);

// Gives the form and its controls their colours again after any change of the platform's
// palette, a system colour looked up in the new one.
void FollowPalette(QWidget &form);

// The operations of the window's event procedures and DoColor on Qt's controls.
ChannelValue Position(const HScrollBar &bar);
// The colour the control paints its background with; a text box's description names it.
void SetBackColor(QWidget &control, ColorValue color);
// The swatch's: the procedures see QLineEdit declared only, not that it is a QWidget.
void SetBackColor(QLineEdit &box, ColorValue color);
void SetCaption(QLabel &label, const std::string &text);
// Closes the window, its controls' signals cut from its procedures first: a signal runs its
// procedure at once, so whatever a control signals while the window closes would otherwise run
// a procedure of a window that is being unloaded.
void Unload(QWidget &form);
// Leaves the event loop, with status 0.
void End();

// The design's texts are UTF-8.
QString ToQString(std::string_view text);

// The design's font, or a sans-serif face of near metrics where this machine lacks it.
QFont ToQFont(const FontDesign &font);

// Keeps the window at the design's size, in the pixels of whichever screen it is on: moved onto
// a screen of another scale, it is drawn at that scale and sized as it would have opened there.
void KeepDesignSize(QWidget &window);

// Asks the window manager to leave the window off the taskbar. Qt has no such setting, so the
// standard window state is set on the native window before it is first shown; platforms
// without it (Wayland, offscreen) are left as they are.
void KeepOutOfTaskbar(QWidget &window);
