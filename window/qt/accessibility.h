// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QString>

class QWidget;

// Serves the window to screen readers. Every TextBox gets an interface of its own: its text, its
// caret and selection, where each character is drawn and which word or line holds an offset,
// each answered without going over the whole text, however long it is. Qt's own interface for a
// line edit places a character on the unscrolled line, and its word lookup never returns at the
// end of the text.
//
// And the window is announced to screen readers that come late. Qt's bridge to them comes up
// once it has the accessibility bus's address, which it asks the session bus for as the program
// starts, and tells them only of what happens from then on. On a loaded machine, or where the
// bus is launched on demand, the window may be active by then, and a screen reader would say
// nothing until the focus moves. So a window that is active when the bridge comes up is announced
// then, as Qt announces an activation: the window with its title, then its focused control.
//
// Call it first, before the window takes its title: Qt makes a widget's object for the screen
// readers as soon as it tells them of a change, even with no bridge up (6.8 does), and the
// window's object must be the one this makes; if it is not, this warns on standard error.
void ServeScreenReaders(QWidget &window);

// A colour in words, "red 10, green 128, blue 200", as the swatch's description says it.
QString ColorDescription(const QColor &color);
