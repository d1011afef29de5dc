// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "win32mixer.h"

#include <QTest>

#include <X11/keysym.h>

#include <string>

using Keys = QList<quint32>;

// Input to the Windows program under Wine as a user gives it, through the X server: clicks on
// each part of a bar, keys, drags, Tab and typing; after each, what the controls read and what
// the swatch shows.
class tst_Win32Input : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void click_data();
    void click();
    void keys_data();
    void keys();
    void dragFollowsTheThumb();
    void pacedDrag();
    void tabOrder_data();
    void tabOrder();
    void typingIntoTheSwatch();
    void hugePaste();

private:
    void moveTo(e2e::Win32Mixer &mixer, int channel, int value);
    void verifyShown(e2e::Win32Mixer &mixer, int channel, int value);
};

namespace {

enum class Part { LeftArrow, RightArrow, TrackLeftOfThumb, TrackRightOfThumb };

std::string BarName(int channel)
{
    return "HScroll" + std::to_string(channel);
}

QPoint Where(e2e::Win32Mixer &mixer, const std::string &bar, Part part)
{
    switch (part) {
    case Part::LeftArrow:
        return mixer.leftArrow(bar);
    case Part::RightArrow:
        return mixer.rightArrow(bar);
    case Part::TrackLeftOfThumb:
        return mixer.trackLeftOfThumb(bar);
    case Part::TrackRightOfThumb:
        return mixer.trackRightOfThumb(bar);
    }
    return {};
}

constexpr int kPasteTimeoutMs = 20000;

} // namespace

void tst_Win32Input::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void tst_Win32Input::verifyShown(e2e::Win32Mixer &mixer, int channel, int value)
{
    int values[] = {0, 0, 0};
    values[channel - 1] = value;
    QVERIFY2(mixer.shows(values[0], values[1], values[2]), qPrintable(mixer.failure()));
}

void tst_Win32Input::moveTo(e2e::Win32Mixer &mixer, int channel, int value)
{
    QVERIFY2(mixer.moveWithKeys(BarName(channel), value), qPrintable(mixer.failure()));
    verifyShown(mixer, channel, value);
}

void tst_Win32Input::click_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("from");
    QTest::addColumn<Part>("part");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("dpi");
    // An arrow moves one small step, the track one large step towards the click.
    QTest::newRow("red right arrow from 0") << 1 << 0 << Part::RightArrow << 1 << 96;
    QTest::newRow("green left arrow from 250") << 2 << 250 << Part::LeftArrow << 249 << 96;
    QTest::newRow("blue right arrow at 255 stays") << 3 << 255 << Part::RightArrow << 255 << 96;
    QTest::newRow("red left arrow at 0 stays") << 1 << 0 << Part::LeftArrow << 0 << 96;
    QTest::newRow("red track right of the thumb at 253 stops at 255")
        << 1 << 253 << Part::TrackRightOfThumb << 255 << 96;
    QTest::newRow("green track right of the thumb from 0") << 2 << 0 << Part::TrackRightOfThumb << 5 << 96;
    QTest::newRow("blue track left of the thumb from 250") << 3 << 250 << Part::TrackLeftOfThumb << 245 << 96;
    // At twice the scale the bars' parts are where the doubled design puts them.
    QTest::newRow("192 dpi: green right arrow from 0") << 2 << 0 << Part::RightArrow << 1 << 192;
    QTest::newRow("192 dpi: red track right of the thumb at 253") << 1 << 253 << Part::TrackRightOfThumb << 255 << 192;
}

void tst_Win32Input::click()
{
    QFETCH(int, channel);
    QFETCH(int, from);
    QFETCH(Part, part);
    QFETCH(int, to);
    QFETCH(int, dpi);
    e2e::Win32Mixer mixer(dpi);
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    moveTo(mixer, channel, from);
    mixer.session().click(Where(mixer, BarName(channel), part));
    verifyShown(mixer, channel, to);
}

void tst_Win32Input::keys_data()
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

void tst_Win32Input::keys()
{
    QFETCH(int, channel);
    QFETCH(Keys, keys);
    QFETCH(int, value);
    e2e::Win32Mixer mixer;
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    for (int tab = 1; tab < channel; ++tab)
        mixer.session().tapKey(XK_Tab);
    QVERIFY2(mixer.waitForFocus(BarName(channel)), qPrintable(mixer.failure()));
    for (quint32 key : keys)
        mixer.session().tapKey(key);
    verifyShown(mixer, channel, value);
}

// While the thumb is held and moved, the captions and the swatch follow it before any release.
void tst_Win32Input::dragFollowsTheThumb()
{
    e2e::Win32Mixer mixer;
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    e2e::Session &session = mixer.session();
    const QPoint grip = mixer.thumb("HScroll2");
    session.moveMouse(grip);
    session.pressButton();
    int seen = 0;
    for (int offset : {40, 120, 200}) {
        session.moveMouse(grip + QPoint(offset, 0));
        QTRY_VERIFY(mixer.control("HScroll2").position > seen);
        seen = mixer.control("HScroll2").position;
        QVERIFY2(mixer.shows(0, seen, 0), qPrintable(mixer.failure()));
    }
    session.releaseButton();
    QVERIFY2(mixer.shows(0, seen, 0), qPrintable(mixer.failure()));
}

// A drag as a hand makes it, over some tens of milliseconds, to the far end of the track.
void tst_Win32Input::pacedDrag()
{
    e2e::Win32Mixer mixer;
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    // To the bar's right end: a pointer that strays far from the bar puts the thumb back.
    const e2e::Win32Control bar = mixer.control("HScroll3");
    mixer.session().drag(mixer.thumb("HScroll3"), QPoint(bar.place.right(), bar.place.center().y()));
    QVERIFY2(mixer.shows(0, 0, 255), qPrintable(mixer.failure()));
}

void tst_Win32Input::tabOrder_data()
{
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("Tab") << false
                         << QStringList{QStringLiteral("HScroll2"), QStringLiteral("HScroll3"),
                                        QStringLiteral("cmdExit"), QStringLiteral("txtColor"),
                                        QStringLiteral("HScroll1")};
    QTest::newRow("Shift+Tab") << true
                               << QStringList{QStringLiteral("txtColor"), QStringLiteral("cmdExit"),
                                              QStringLiteral("HScroll3"), QStringLiteral("HScroll2"),
                                              QStringLiteral("HScroll1")};
}

// From HScroll1, where the focus starts, through every control that takes it and round again.
void tst_Win32Input::tabOrder()
{
    QFETCH(bool, backwards);
    QFETCH(QStringList, order);
    e2e::Win32Mixer mixer;
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    for (const QString &next : order) {
        mixer.session().tapKey(XK_Tab, backwards ? Keys{XK_Shift_L} : Keys{});
        QVERIFY2(mixer.waitForFocus(next.toStdString()), qPrintable(mixer.failure()));
    }
    QVERIFY2(mixer.reads(0, 0, 0), qPrintable(mixer.failure()));
}

void tst_Win32Input::typingIntoTheSwatch()
{
    e2e::Win32Mixer mixer;
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    e2e::Session &session = mixer.session();
    moveTo(mixer, 1, 7);
    session.click(mixer.place("txtColor").center());
    QVERIFY2(mixer.waitForFocus("txtColor"), qPrintable(mixer.failure()));
    for (quint32 key : {XK_a, XK_b, XK_c})
        session.tapKey(key);
    QTRY_COMPARE(mixer.control("txtColor").text, QStringLiteral("abc"));
    const int clearOfText = mixer.place("txtColor").width() / 2;
    QVERIFY2(mixer.reads(7, 0, 0), qPrintable(mixer.failure()));
    QVERIFY2(mixer.swatchShows(QColor(7, 0, 0), clearOfText), qPrintable(mixer.failure()));

    // The next update repaints only the swatch's background; the text stays.
    session.tapKey(XK_Tab);
    QVERIFY2(mixer.waitForFocus("HScroll1"), qPrintable(mixer.failure()));
    session.tapKey(XK_Right);
    QVERIFY2(mixer.reads(8, 0, 0), qPrintable(mixer.failure()));
    QVERIFY2(mixer.swatchShows(QColor(8, 0, 0), clearOfText), qPrintable(mixer.failure()));
    QCOMPARE(mixer.control("txtColor").text, QStringLiteral("abc"));
}

// A mebibyte on one line, pasted into the swatch: the swatch keeps it all and nothing else
// changes; the bars still mix, and the window follows them.
void tst_Win32Input::hugePaste()
{
    e2e::Win32Mixer mixer;
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    e2e::Session &session = mixer.session();
    QByteArray text;
    while (text.size() < 1 << 20)
        text += "Color Configure mixes 0123456789 ";
    text.truncate(1 << 20);
    QVERIFY2(session.offerClipboard(text), qPrintable(session.failure()));
    QTRY_VERIFY(mixer.window()->clipboardHasText);

    session.click(mixer.place("txtColor").center());
    QVERIFY2(mixer.waitForFocus("txtColor"), qPrintable(mixer.failure()));
    session.tapKey(XK_v, {XK_Control_L});
    QTRY_COMPARE_WITH_TIMEOUT(mixer.control("txtColor").textLength, text.size(), kPasteTimeoutMs);
    QCOMPARE(mixer.control("txtColor").text, QString::fromLatin1(text.left(200)));
    QVERIFY2(mixer.reads(0, 0, 0), qPrintable(mixer.failure()));

    session.click(mixer.trackRightOfThumb("HScroll1"));
    QVERIFY2(mixer.reads(5, 0, 0), qPrintable(mixer.failure()));
    // Under the line of text, which a single-line edit control draws at its top.
    const QImage interior = mixer.swatchInterior();
    QVERIFY2(
        e2e::FirstMismatch(interior.copy(0, interior.height() - 1, interior.width(), 1), QColor(5, 0, 0)).isEmpty(),
        qPrintable(e2e::FirstMismatch(interior.copy(0, interior.height() - 1, interior.width(), 1), QColor(5, 0, 0))));
    QCOMPARE(mixer.control("txtColor").textLength, text.size());
}

QTEST_GUILESS_MAIN(tst_Win32Input)
#include "tst_win32input.moc"
