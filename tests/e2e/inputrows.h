// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#pragma once

#include "session.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QTest>

#include <X11/keysym.h>

#include <string>

// The input that both programs take alike, the Linux one and the Windows one under Wine, as
// table rows for either's tests, and the checks that go with them.
namespace e2e {

// A part of a bar, named apart from the toolkit that draws it; each test finds it its own way.
enum class BarPart { LeftArrow, RightArrow, TrackLeftOfThumb, TrackRightOfThumb };

// The bar of the channel: 1 red, 2 green, 3 blue.
std::string BarName(int channel);

// Columns channel, from, part (BarPart), to, dpi, mixed: a click on the part of the bar at from
// brings it to; mixed, whether a bar has moved since the start, so that the window has mixed.
void AddClickRows();
// Columns channel, keys (QList<quint32>), value, mixed: the keys on the channel's bar from 0.
void AddKeyRows();

// A mebibyte of text on one line, for the clipboard.
QByteArray MebibyteLine();

// That the captions and the bars show the channel at the value and the others at 0, and the
// swatch their mix; or, where no bar has moved since the start (not mixed), the swatch the
// window opens with, system colour 8.
template <typename AnyMixer>
void VerifyShown(AnyMixer &mixer, int channel, int value, bool mixed = true)
{
    int values[] = {0, 0, 0};
    values[channel - 1] = value;
    if (mixed)
        QVERIFY2(mixer.shows(values[0], values[1], values[2]), qPrintable(mixer.failure()));
    else
        QVERIFY2(mixer.showsUnmixed(), qPrintable(mixer.failure()));
}

// Brings the bar of the channel from the start to the value with keys, and checks that the
// window shows it; a bar left at 0 raises no Change, and the window has not mixed.
template <typename AnyMixer>
void MoveTo(AnyMixer &mixer, int channel, int value)
{
    QVERIFY2(mixer.moveWithKeys(BarName(channel), value), qPrintable(mixer.failure()));
    VerifyShown(mixer, channel, value, value != 0);
}

// From HScroll1, where the focus starts, Tab to the channel's bar and press the keys there;
// then the window shows the channel at the value.
template <typename AnyMixer>
void VerifyKeysOnBar(AnyMixer &mixer, int channel, const QList<quint32> &keys, int value, bool mixed)
{
    for (int tab = 1; tab < channel; ++tab)
        mixer.session().tapKey(XK_Tab);
    QVERIFY2(mixer.waitForFocus(BarName(channel)), qPrintable(mixer.failure()));
    for (quint32 key : keys)
        mixer.session().tapKey(key);
    VerifyShown(mixer, channel, value, mixed);
}

// Text typed into the swatch stays there and leaves the mix alone, also when the next change
// of a bar repaints the swatch.
template <typename AnyMixer>
void VerifyTypingIntoTheSwatch(AnyMixer &mixer)
{
    Session &session = mixer.session();
    MoveTo(mixer, 1, 7);
    session.click(mixer.place("txtColor").center());
    QVERIFY2(mixer.waitForFocus("txtColor"), qPrintable(mixer.failure()));
    for (quint32 key : {XK_a, XK_b, XK_c})
        session.tapKey(key);
    QTRY_COMPARE_WITH_TIMEOUT(mixer.text("txtColor"), QStringLiteral("abc"), kPatienceMs);
    const int clearOfText = mixer.place("txtColor").width() / 2;
    QVERIFY2(mixer.reads(7, 0, 0), qPrintable(mixer.failure()));
    QVERIFY2(mixer.swatchShows(QColor(7, 0, 0), clearOfText), qPrintable(mixer.failure()));

    // The next update repaints only the swatch's background; the text stays.
    session.tapKey(XK_Tab);
    QVERIFY2(mixer.waitForFocus("HScroll1"), qPrintable(mixer.failure()));
    session.tapKey(XK_Right);
    QVERIFY2(mixer.reads(8, 0, 0), qPrintable(mixer.failure()));
    QVERIFY2(mixer.swatchShows(QColor(8, 0, 0), clearOfText), qPrintable(mixer.failure()));
    QCOMPARE(mixer.text("txtColor"), QStringLiteral("abc"));
}

} // namespace e2e
