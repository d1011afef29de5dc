// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "mixer.h"

#include <QTest>

#include <X11/keysym.h>

#include <string_view>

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

private:
    // Brings the bar of the channel (1 red, 2 green, 3 blue) to the value with keys.
    void moveTo(e2e::Mixer &mixer, int channel, int value);
    void verifyShown(e2e::Mixer &mixer, int channel, int value);
};

namespace {

std::string BarName(int channel)
{
    return "HScroll" + std::to_string(channel);
}

} // namespace

void tst_UserInput::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void tst_UserInput::verifyShown(e2e::Mixer &mixer, int channel, int value)
{
    int values[] = {0, 0, 0};
    values[channel - 1] = value;
    QVERIFY2(mixer.shows(values[0], values[1], values[2]), qPrintable(mixer.failure()));
}

void tst_UserInput::moveTo(e2e::Mixer &mixer, int channel, int value)
{
    QVERIFY2(mixer.moveWithKeys(BarName(channel), value), qPrintable(mixer.failure()));
    verifyShown(mixer, channel, value);
}

void tst_UserInput::click_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("from");
    QTest::addColumn<QStyle::SubControl>("part");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("dpi");
    // An arrow moves one small step, the track one large step towards the click.
    QTest::newRow("red right arrow from 0") << 1 << 0 << QStyle::SC_ScrollBarAddLine << 1 << 96;
    QTest::newRow("green left arrow from 250") << 2 << 250 << QStyle::SC_ScrollBarSubLine << 249 << 96;
    QTest::newRow("blue right arrow at 255 stays") << 3 << 255 << QStyle::SC_ScrollBarAddLine << 255 << 96;
    QTest::newRow("red left arrow at 0 stays") << 1 << 0 << QStyle::SC_ScrollBarSubLine << 0 << 96;
    QTest::newRow("red track right of the thumb at 253 stops at 255")
        << 1 << 253 << QStyle::SC_ScrollBarAddPage << 255 << 96;
    QTest::newRow("green track right of the thumb from 0") << 2 << 0 << QStyle::SC_ScrollBarAddPage << 5 << 96;
    QTest::newRow("blue track left of the thumb from 250") << 3 << 250 << QStyle::SC_ScrollBarSubPage << 245 << 96;
    // At twice the scale the bars' parts are where the doubled design puts them.
    QTest::newRow("192 dpi: green right arrow from 0") << 2 << 0 << QStyle::SC_ScrollBarAddLine << 1 << 192;
    QTest::newRow("192 dpi: red track right of the thumb at 253")
        << 1 << 253 << QStyle::SC_ScrollBarAddPage << 255 << 192;
}

void tst_UserInput::click()
{
    QFETCH(int, channel);
    QFETCH(int, from);
    QFETCH(QStyle::SubControl, part);
    QFETCH(int, to);
    QFETCH(int, dpi);
    e2e::Mixer mixer({.dpi = dpi});
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    moveTo(mixer, channel, from);
    mixer.session().click(mixer.partOf(BarName(channel), part));
    verifyShown(mixer, channel, to);
}

void tst_UserInput::keys_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<Keys>("keys");
    QTest::addColumn<int>("value");
    QTest::newRow("red: Right") << 1 << Keys{XK_Right} << 1;
    QTest::newRow("red: Down") << 1 << Keys{XK_Down} << 1;
    QTest::newRow("red: Right, Right, Left") << 1 << Keys{XK_Right, XK_Right, XK_Left} << 1;
    QTest::newRow("red: Left at 0 stays") << 1 << Keys{XK_Left} << 0;
    QTest::newRow("green: Page Down twice") << 2 << Keys{XK_Next, XK_Next} << 10;
    QTest::newRow("green: Page Down, Page Up") << 2 << Keys{XK_Next, XK_Next, XK_Prior} << 5;
    QTest::newRow("blue: End") << 3 << Keys{XK_End} << 255;
    QTest::newRow("blue: End, Up") << 3 << Keys{XK_End, XK_Up} << 254;
    QTest::newRow("blue: End, Home") << 3 << Keys{XK_End, XK_Home} << 0;
}

void tst_UserInput::keys()
{
    QFETCH(int, channel);
    QFETCH(Keys, keys);
    QFETCH(int, value);
    e2e::Mixer mixer;
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    for (int tab = 1; tab < channel; ++tab)
        mixer.session().tapKey(XK_Tab);
    QTRY_COMPARE(mixer.focusedControl(), QString::fromStdString(BarName(channel)));
    for (quint32 key : keys)
        mixer.session().tapKey(key);
    verifyShown(mixer, channel, value);
}

void tst_UserInput::drag()
{
    e2e::Mixer mixer;
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    e2e::Session &session = mixer.session();
    const QPoint grip = mixer.partOf("HScroll2", QStyle::SC_ScrollBarSlider);
    session.moveMouse(grip);
    session.pressButton();
    // While the thumb moves, swatch and captions follow it, before any release.
    int seen = 0;
    for (int offset : {40, 120, 200}) {
        session.moveMouse(grip + QPoint(offset, 0));
        QTRY_COMPARE_GT(mixer.reader().value(mixer.control("HScroll2")), seen);
        seen = qRound(mixer.reader().value(mixer.control("HScroll2")));
        QVERIFY2(mixer.shows(0, seen, 0), qPrintable(mixer.failure()));
    }
    session.releaseButton();
    QVERIFY2(mixer.shows(0, seen, 0), qPrintable(mixer.failure()));
}

void tst_UserInput::typingIntoTheSwatch()
{
    e2e::Mixer mixer;
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    e2e::Session &session = mixer.session();
    moveTo(mixer, 1, 7);
    session.click(mixer.place("txtColor").center());
    QTRY_COMPARE(mixer.focusedControl(), QStringLiteral("txtColor"));
    for (quint32 key : {XK_a, XK_b, XK_c})
        session.tapKey(key);
    QTRY_COMPARE(mixer.reader().text(mixer.control("txtColor")), QStringLiteral("abc"));
    const int clearOfText = mixer.place("txtColor").width() / 2;
    QVERIFY2(mixer.reads(7, 0, 0), qPrintable(mixer.failure()));
    QVERIFY2(mixer.swatchShows(QColor(7, 0, 0), clearOfText), qPrintable(mixer.failure()));

    // The next update repaints only the swatch's background; the text stays.
    session.tapKey(XK_Tab);
    QTRY_COMPARE(mixer.focusedControl(), QStringLiteral("HScroll1"));
    session.tapKey(XK_Right);
    QVERIFY2(mixer.reads(8, 0, 0), qPrintable(mixer.failure()));
    QVERIFY2(mixer.swatchShows(QColor(8, 0, 0), clearOfText), qPrintable(mixer.failure()));
    QCOMPARE(mixer.reader().text(mixer.control("txtColor")), QStringLiteral("abc"));
}

QTEST_MAIN(tst_UserInput)
#include "tst_userinput.moc"
