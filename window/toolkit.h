#pragma once

#include "color.h"
#include "design.h"

#include <QColor>
#include <QFont>
#include <QRect>

class QPaintDevice;
class QWidget;

// How the design's units map onto Qt: twips onto pixels, ColorValues onto the platform's
// palette, the design's font onto the faces this machine has.

// Twips to pixels at the device's logical dpi: at 96 dpi 15 twips make one pixel, and at any
// other scale the whole design scales with it.
int TwipsToPixels(int twips, qreal dpi);
QRect TwipsToPixels(const TwipRect &twips, const QPaintDevice &device);

// A plain colour as it is; a system colour through the running platform's palette. An index
// the platform has no colour for gives black, as the system-colour lookup does where it came from.
QColor ToQColor(ColorValue color);

// Fills the widget's background with the colour (the role the widget paints its background with).
void SetBackground(QWidget &widget, ColorValue color);
void SetForeground(QWidget &widget, ColorValue color);

// The design's font, or a sans-serif face of near metrics where this machine lacks it.
QFont ToQFont(const FontDesign &font);

// Whether the connection to the X server has failed. The X11 platform notices only at its next
// turn of the event loop, and may first complain about requests that failed with it.
bool DisplayConnectionBroken();

// Asks the window manager to leave the window off the taskbar. Qt has no such setting, so the
// standard window state is set on the native window before it is first shown; platforms
// without it (Wayland, offscreen) are left as they are.
void KeepOutOfTaskbar(QWidget &window);
