// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QString>

class QLineEdit;
class QWidget;

// Qt's bridge to a screen reader comes up only once it has found the accessibility bus, which it
// looks up while the program starts; a window that is active before then, on a busy machine,
// is never announced, and the screen reader says nothing until the user moves the focus. So
// the window that is active when the bridge comes up is announced then. Call it before the
// window is shown.
void AnnounceToLateScreenReader(QWidget &window);

// Lets a screen reader learn the colour a text box shows: its accessible description names the
// red, green and blue of its background, read from the box's palette whenever a screen reader
// asks. Call it right after the box is created, before anything asks for its interface.
void DescribeBackground(QLineEdit &box);

// A colour in words, "red 10, green 128, blue 200".
QString ColorDescription(const QColor &color);
