// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QString>

// Gives screen readers their own interface to every TextBox: its text, its caret and selection,
// where each character is drawn and which word or line holds an offset, each answered without
// going over the whole text, however long it is. Qt's own interface for a line edit places a
// character on the unscrolled line, and its word lookup never returns at the end of the text.
void ServeTextBoxesToScreenReaders();

// A colour in words, "red 10, green 128, blue 200", as the swatch's description says it.
QString ColorDescription(const QColor &color);
