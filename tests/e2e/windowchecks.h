// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#pragma once

#include "design.h"
#include "session.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QTest>

#include <X11/keysym.h>

#include <algorithm>

// What either program's window, the Linux one's and the Windows one's under Wine, shows alike:
// its place and fixed size, and its pixels.
namespace e2e {

// Where the window's client area is on the screen at 96 dpi.
inline constexpr QRect kClientAreaAt96Dpi{163, 210, 514, 121};
// Columns dpi, clientArea: where the window's client area is on the screen at the scale.
void AddPlacementRows();
// That the window manager is told the size is fixed.
void VerifySizeHints(Session &session, QRect clientArea);
// That, and that it keeps the size when a user drags the frame.
void VerifyFixedSize(Session &session, QRect clientArea);

// Column dpi: the usual scale, twice it, and the text sizes of the desktops' settings between
// and beyond.
void AddScaleRows();

// Text in one colour on a background: each channel of each pixel lies between the two, some
// pixel has the text's colour in full, and the last column and row show only the background,
// so the text is not cut off. Empty when the caption is so, else the first pixel that is not.
QString CaptionMismatch(const QImage &label, QColor text, QColor background);

// Brings every bar to 255, which gives the widest captions, and checks that the window shows it.
template <typename AnyMixer>
void ShowWidestCaptions(AnyMixer &mixer)
{
    for (int bar = 0; bar < 3; ++bar) {
        mixer.session().tapKey(XK_End);
        mixer.session().tapKey(XK_Tab);
    }
    QVERIFY2(mixer.shows(255, 255, 255), qPrintable(mixer.failure()));
}

// The first pixel of the client area outside every control that is not the background; empty
// when there is none.
template <typename AnyMixer>
QString BackgroundMismatch(AnyMixer &mixer, QColor background)
{
    const QRect client = mixer.session().clientArea();
    const QImage window = mixer.session().grab(client);
    if (window.isNull())
        return QStringLiteral("no picture");
    QList<QRect> controls;
    for (const ControlDesign &design : kMixerDesign.controls)
        controls.append(mixer.place(design.name));
    for (int y = 0; y < window.height(); ++y) {
        for (int x = 0; x < window.width(); ++x) {
            const QPoint at = client.topLeft() + QPoint(x, y);
            const bool onControl =
                std::ranges::any_of(controls, [at](const QRect &place) { return place.contains(at); });
            if (!onControl && window.pixelColor(x, y) != background)
                return QStringLiteral("%1 at %2,%3").arg(window.pixelColor(x, y).name()).arg(x).arg(y);
        }
    }
    return {};
}

} // namespace e2e
