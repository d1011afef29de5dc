// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QString>

class QLineEdit;

// Lets a screen reader learn the colour a text box shows: its accessible description names the
// red, green and blue of its background, read from the box's palette whenever a screen reader
// asks. Call it right after the box is created, before anything asks for its interface.
void DescribeBackground(QLineEdit &box);

// A colour in words, "red 10, green 128, blue 200".
QString ColorDescription(const QColor &color);
