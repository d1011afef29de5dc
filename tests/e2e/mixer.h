// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#pragma once

#include "atspi.h"
#include "session.h"

#include <QColor>
#include <QStyle>

#include "color.h"
#include "design.h"

#include <functional>
#include <string_view>

namespace e2e {

// Each channel's bar and the caption beside it, red first.
// System colours unlike any mix the tests make and unlike each other, set as a user sets them:
// window text (system colour 8, the unmixed swatch) and button text (18, the captions' ground).
inline const ColorScheme kDistinctColors{QColor(0x20, 0x40, 0xC0), QColor(0xD0, 0xD0, 0xA0)};

struct Channel {
    std::string_view bar;
    std::string_view label;
    std::string_view prefix;
};

inline constexpr Channel kChannels[] = {
    {"HScroll1", "lblRed", kRedPrefix},
    {"HScroll2", "lblGreen", kGreenPrefix},
    {"HScroll3", "lblBlue", kBluePrefix},
};

// The keys that bring a focused bar to the value from anywhere, as a user would press them: to
// the nearer end, then large steps and small ones.
QList<quint32> KeysTo(const ScrollDesign &scroll, int value);

// The first pixel that differs from the colour, for a failure message; empty when all match.
QString FirstMismatch(const QImage &image, QColor color);

// The design of the control by its design name; a name the design lacks stops the test.
const ControlDesign &DesignOf(std::string_view name);
// Where the design puts the control on the screen, in the window's client area there.
QRect PlaceOnScreen(const ControlDesign &design, QRect clientArea, int dpi);
// What a window mixing these values reads: each channel's caption, then its bar's value.
QStringList Reading(int red, int green, int blue);
// Presses Tab until focused(), the design name of the control with the focus (any other text
// for none), gives the control's, going round the window once at the most. Says what went
// wrong; empty when it got there.
QString TabTo(Session &session, std::string_view name, const std::function<QString()> &focused);

// The program's window in a session of its own, seen as a person and a screen reader see it:
// its controls by their design names, read through the accessibility interface, and the
// swatch's colour on the screen.
class Mixer
{
public:
    explicit Mixer(SessionOptions options = {});

    // Starts the session and the program, and waits until the screen reader sees all of the
    // window's controls.
    [[nodiscard]] bool open();
    QString failure() const { return failure_; }
    Session &session() { return session_; }
    const ScreenReader &reader() const { return reader_; }

    Accessible window() const { return window_; }
    Accessible control(std::string_view name) const;
    // The design name of the control that the screen reader sees focused; "none" when no
    // control has the focus.
    QString focusedControl() const;
    // Waits until the screen reader sees the control focused.
    [[nodiscard]] bool waitForFocus(std::string_view name);
    // The control's text as the screen reader reads it.
    QString text(std::string_view name) const { return reader_.text(control(name)); }
    // Where the control is on the screen: where the design puts it in the window's client area.
    QRect place(std::string_view name) const;
    // Where the style draws a part of the bar at its present value, on the screen. The program
    // draws its bars in Fusion, the style Qt gives where no desktop names one.
    QPoint partOf(std::string_view bar, QStyle::SubControl part) const;
    // The screen's pixels inside the swatch's frame.
    QImage swatchInterior() const;

    // Brings the bar to the value as a user does with the keyboard: Tab until the bar has the
    // focus, then from the nearer end in large steps and small ones. It leaves the focus there.
    [[nodiscard]] bool moveWithKeys(std::string_view bar, int value);

    // Waits until the captions, the bars and the swatch all show these channel values.
    [[nodiscard]] bool shows(int red, int green, int blue);
    // Waits until the window shows what it opens with: captions and bars at 0, and the swatch in
    // system colour 8, the palette's window text.
    [[nodiscard]] bool showsUnmixed();
    // Waits until the screen reader reads these values from the captions and the bars.
    [[nodiscard]] bool reads(int red, int green, int blue);
    // Whether the swatch's background shows this colour now, read where no text, selection or
    // caret can cover it.
    bool swatchBackgroundIs(QColor color) const;
    // Waits until the swatch's background, read so, shows this colour.
    [[nodiscard]] bool swatchBackgroundShows(QColor color);
    // Waits until every pixel inside the swatch's frame, from the given column on, has this colour.
    [[nodiscard]] bool swatchShows(QColor color, int fromColumn = 0);

private:
    bool fail(const QString &reason);
    // The first pixel of the swatch's interior, from the column on and in its first rows (all
    // with 0), that does not have the colour; empty when all have it.
    QString swatchMismatch(QColor color, int fromColumn, int rows) const;
    bool waitForSwatch(QColor color, int fromColumn, int rows);

    Session session_;
    ScreenReader reader_;
    QString failure_;
    Accessible window_;
    QList<Accessible> controls_; // in the design's creation order
};

} // namespace e2e
