// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "inputrows.h"
#include "mixer.h"

#include <QTest>

using Keys = QList<quint32>;

// Input as a user gives it, through the X server: clicks, keys, a drag and typing; after each,
// what the screen reader and the swatch show.
class tst_UserInput : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void click_data();
    void click();
    void keys_data();
    void keys();
    void drag();
    void typingIntoTheSwatch();
};

using e2e::BarName;
using e2e::MoveTo;
using e2e::VerifyShown;

namespace {

// Where Fusion, which draws the program's bars, has the part.
QStyle::SubControl SubControlOf(e2e::BarPart part)
{
    // Sub is towards the minimum and Add towards the maximum; Line is an arrow's single step, Page
    // a click on the track beside the thumb.
    switch (part) {
    case e2e::BarPart::LeftArrow:
        return QStyle::SC_ScrollBarSubLine;
    case e2e::BarPart::RightArrow:
        return QStyle::SC_ScrollBarAddLine;
    case e2e::BarPart::TrackLeftOfThumb:
        return QStyle::SC_ScrollBarSubPage;
    case e2e::BarPart::TrackRightOfThumb:
        return QStyle::SC_ScrollBarAddPage;
    }
    return QStyle::SC_None;
}

} // namespace

void tst_UserInput::init()
{
    // The pattern matches every message, so one warning fails the running test. Qt Test drops such
    // patterns after each test function, hence the call in init(), which runs before each data
    // row.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void tst_UserInput::click_data()
{
    e2e::AddClickRows();
}

void tst_UserInput::click()
{
    // Name and type of each fetch must match a column that AddClickRows() adds, or the test
    // aborts.
    QFETCH(int, channel);
    QFETCH(int, from);
    QFETCH(e2e::BarPart, part);
    QFETCH(int, to);
    QFETCH(int, dpi);
    QFETCH(bool, mixed);
    e2e::Mixer mixer({.dpi = dpi, .colorScheme = e2e::kDistinctColors});
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    MoveTo(mixer, channel, from);
    // The part is looked up only after MoveTo(): where the track lies left or right of the thumb
    // depends on the thumb's place at the starting value.
    mixer.session().click(mixer.partOf(BarName(channel), SubControlOf(part)));
    VerifyShown(mixer, channel, to, mixed);
}

void tst_UserInput::keys_data()
{
    e2e::AddKeyRows();
}

void tst_UserInput::keys()
{
    QFETCH(int, channel);
    QFETCH(Keys, keys);
    QFETCH(int, value);
    QFETCH(bool, mixed);
    e2e::Mixer mixer({.colorScheme = e2e::kDistinctColors});
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    e2e::VerifyKeysOnBar(mixer, channel, keys, value, mixed);
}

void tst_UserInput::drag()
{
    e2e::Mixer mixer({.colorScheme = e2e::kDistinctColors});
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    e2e::Session &session = mixer.session();
    const QPoint grip = mixer.partOf("HScroll2", QStyle::SC_ScrollBarSlider);
    session.moveMouse(grip);
    session.pressButton();
    // While the thumb moves, swatch and captions follow it, before any release.
    int seen = 0;
    // Offsets count from the first grip, not from the last position: 40, 120 and 200 move the
    // pointer by 40, 80 and 80 pixels.
    for (int offset : {40, 120, 200}) {
        session.moveMouse(grip + QPoint(offset, 0));
        // Each move must raise the value strictly above the last one seen, so at the first it must
        // leave 0.
        QTRY_COMPARE_GT_WITH_TIMEOUT(mixer.reader().value(mixer.control("HScroll2")), seen, e2e::kPatienceMs);
        seen = qRound(mixer.reader().value(mixer.control("HScroll2")));
        QVERIFY2(mixer.shows(0, seen, 0), qPrintable(mixer.failure()));
    }
    session.releaseButton();
    // Letting go must leave the value where the last move put it, with the other two channels
    // still at 0.
    QVERIFY2(mixer.shows(0, seen, 0), qPrintable(mixer.failure()));
}

void tst_UserInput::typingIntoTheSwatch()
{
    e2e::Mixer mixer({.colorScheme = e2e::kDistinctColors});
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    e2e::VerifyTypingIntoTheSwatch(mixer);
}

QTEST_MAIN(tst_UserInput)
#include "tst_userinput.moc"
