// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "inputrows.h"
#include "win32mixer.h"

#include <QTest>

#include <X11/keysym.h>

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
    void holdRepeats_data();
    void holdRepeats();
    void keys_data();
    void keys();
    void dragFollowsTheThumb();
    void pacedDrag();
    void tabOrder_data();
    void tabOrder();
    void focusComesBack();
    void typingIntoTheSwatch();
    void lettersAreNoAccessKeys_data();
    void lettersAreNoAccessKeys();
    void hugePaste();
};

using e2e::BarName;
using e2e::MoveTo;
using e2e::VerifyShown;

namespace {

QPoint Where(e2e::Win32Mixer &mixer, const std::string &bar, e2e::BarPart part)
{
    switch (part) {
    case e2e::BarPart::LeftArrow:
        return mixer.leftArrow(bar);
    case e2e::BarPart::RightArrow:
        return mixer.rightArrow(bar);
    case e2e::BarPart::TrackLeftOfThumb:
        return mixer.trackLeftOfThumb(bar);
    case e2e::BarPart::TrackRightOfThumb:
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

void tst_Win32Input::click_data()
{
    e2e::AddClickRows();
}

void tst_Win32Input::click()
{
    QFETCH(int, channel);
    QFETCH(int, from);
    QFETCH(e2e::BarPart, part);
    QFETCH(int, to);
    QFETCH(int, dpi);
    QFETCH(bool, mixed);
    e2e::Win32Mixer mixer(dpi);
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    MoveTo(mixer, channel, from);
    mixer.session().click(Where(mixer, BarName(channel), part));
    QVERIFY2(mixer.clickTaken(BarName(channel), to), qPrintable(mixer.failure()));
    VerifyShown(mixer, channel, to, mixed);
}

void tst_Win32Input::holdRepeats_data()
{
    QTest::addColumn<e2e::BarPart>("part");
    QTest::addColumn<int>("step");
    QTest::newRow("right arrow") << e2e::BarPart::RightArrow << 1;
    QTest::newRow("track right of the thumb") << e2e::BarPart::TrackRightOfThumb << 5;
}

// The button held down on an arrow or the track steps the bar again and again, as the
// platform's bars do, and once it is let go the bar stays where it has got to.
void tst_Win32Input::holdRepeats()
{
    QFETCH(e2e::BarPart, part);
    QFETCH(int, step);
    e2e::Win32Mixer mixer;
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    e2e::Session &session = mixer.session();
    session.moveMouse(Where(mixer, "HScroll2", part));
    session.pressButton();
    int position = 0;
    const bool repeated =
        QTest::qWaitFor([&] { return (position = mixer.control("HScroll2").position) >= 3 * step; }, e2e::kPatienceMs);
    session.releaseButton();
    QVERIFY2(repeated, qPrintable(QStringLiteral("held down, the bar got to %1 only").arg(position)));
    const auto heldBy = [&mixer] {
        const std::optional<e2e::Win32Window> now = mixer.window();
        return now ? now->mouseHeldBy : -1;
    };
    QTRY_COMPARE_WITH_TIMEOUT(heldBy(), 0, e2e::kPatienceMs);
    const int reached = mixer.control("HScroll2").position;
    // Whole track steps from 0; any position is a whole number of arrow steps.
    if (step > 1)
        QCOMPARE(reached % step, 0);
    QVERIFY2(mixer.shows(0, reached, 0), qPrintable(mixer.failure()));
}

void tst_Win32Input::keys_data()
{
    e2e::AddKeyRows();
}

void tst_Win32Input::keys()
{
    QFETCH(int, channel);
    QFETCH(Keys, keys);
    QFETCH(int, value);
    QFETCH(bool, mixed);
    e2e::Win32Mixer mixer;
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    e2e::VerifyKeysOnBar(mixer, channel, keys, value, mixed);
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
        QTRY_COMPARE_GT_WITH_TIMEOUT(mixer.control("HScroll2").position, seen, e2e::kPatienceMs);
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
// As in a dialog, the button is drawn as the default while it has the focus, and only then:
// Enter on a bar, after the focus has passed over the button, presses nothing.
void tst_Win32Input::tabOrder()
{
    QFETCH(bool, backwards);
    QFETCH(QStringList, order);
    e2e::Win32Mixer mixer;
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    e2e::Session &session = mixer.session();
    for (const QString &next : order) {
        session.tapKey(XK_Tab, backwards ? Keys{XK_Shift_L} : Keys{});
        QVERIFY2(mixer.waitForFocus(next.toStdString()), qPrintable(mixer.failure()));
        QCOMPARE(mixer.control("cmdExit").isDefault, next == QStringLiteral("cmdExit"));
    }
    // The window handles its keys in turn: once the Tab after Enter has moved the focus, Enter
    // has been handled too.
    session.tapKey(XK_Return);
    session.tapKey(XK_Tab);
    QVERIFY2(mixer.waitForFocus("HScroll2"), qPrintable(mixer.failure()));
    QCOMPARE(session.program().state(), QProcess::Running);
    QVERIFY2(mixer.reads(0, 0, 0), qPrintable(mixer.failure()));
}

// As in a dialog, the focus leaves with the window when another window is made active, and
// comes back to the same control when the user clicks the window again.
void tst_Win32Input::focusComesBack()
{
    e2e::Win32Mixer mixer;
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    e2e::Session &session = mixer.session();
    const QString tabbed = e2e::TabTo(session, "HScroll3", [&mixer] { return mixer.focused(); });
    QVERIFY2(tabbed.isEmpty(), qPrintable(tabbed));

    // Another program's window, made active as a taskbar asks for it.
    xcb_connection_t *connection = session.connection();
    const xcb_window_t other = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, other, session.root(), 0, 0, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(connection, other);
    xcb_flush(connection);
    QTRY_VERIFY_WITH_TIMEOUT(session.property(other, "WM_STATE").size() > 0, e2e::kPatienceMs);
    session.sendToWindowManager(other, "_NET_ACTIVE_WINDOW", {2, XCB_CURRENT_TIME, 0});
    QTRY_COMPARE_WITH_TIMEOUT(session.property32(session.root(), "_NET_ACTIVE_WINDOW"), QList<quint32>{other},
                              e2e::kPatienceMs);
    const auto foreground = [&mixer] {
        const std::optional<e2e::Win32Window> now = mixer.window();
        return now && now->foreground;
    };
    QTRY_COMPARE_WITH_TIMEOUT(foreground(), false, e2e::kPatienceMs);

    QVERIFY2(mixer.activate(), qPrintable(mixer.failure()));
    QVERIFY2(mixer.waitForFocus("HScroll3"), qPrintable(mixer.failure()));
    session.tapKey(XK_Right);
    QVERIFY2(mixer.shows(0, 0, 1), qPrintable(mixer.failure()));
    xcb_destroy_window(connection, other);
    xcb_flush(connection);
}

void tst_Win32Input::typingIntoTheSwatch()
{
    e2e::Win32Mixer mixer;
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    e2e::VerifyTypingIntoTheSwatch(mixer);
}

void tst_Win32Input::lettersAreNoAccessKeys_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("next");
    QTest::newRow("HScroll1") << QStringLiteral("HScroll1") << QStringLiteral("HScroll2");
    QTest::newRow("HScroll3") << QStringLiteral("HScroll3") << QStringLiteral("cmdExit");
    QTest::newRow("cmdExit") << QStringLiteral("cmdExit") << QStringLiteral("txtColor");
}

// Only Alt+X presses Exit: a letter or digit typed on a bar or on the button does nothing.
void tst_Win32Input::lettersAreNoAccessKeys()
{
    QFETCH(QString, control);
    QFETCH(QString, next);
    e2e::Win32Mixer mixer;
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    e2e::Session &session = mixer.session();
    const QString tabbed = e2e::TabTo(session, control.toStdString(), [&mixer] { return mixer.focused(); });
    QVERIFY2(tabbed.isEmpty(), qPrintable(tabbed));
    session.tapKey(XK_x);
    session.tapKey(XK_5);
    // The window handles its keys in turn: once the Tab after them has moved the focus, the
    // letter and the digit have been handled too.
    session.tapKey(XK_Tab);
    QVERIFY2(mixer.waitForFocus(next.toStdString()), qPrintable(mixer.failure()));
    QCOMPARE(session.program().state(), QProcess::Running);
    QVERIFY2(mixer.reads(0, 0, 0), qPrintable(mixer.failure()));
}

// A mebibyte on one line, pasted into the swatch: the swatch keeps it all and nothing else
// changes; the bars still mix, and the window follows them.
void tst_Win32Input::hugePaste()
{
    e2e::Win32Mixer mixer;
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    e2e::Session &session = mixer.session();
    const QByteArray text = e2e::MebibyteLine();
    QVERIFY2(session.offerClipboard(text), qPrintable(session.failure()));
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const auto window = mixer.window();
            return window && window->clipboardHasText;
        }(),
        e2e::kPatienceMs);

    session.click(mixer.place("txtColor").center());
    QVERIFY2(mixer.waitForFocus("txtColor"), qPrintable(mixer.failure()));
    session.tapKey(XK_v, {XK_Control_L});
    QTRY_COMPARE_WITH_TIMEOUT(mixer.control("txtColor").textLength, text.size(), kPasteTimeoutMs);
    QCOMPARE(mixer.control("txtColor").text, QString::fromLatin1(text.left(200)));
    QVERIFY2(mixer.reads(0, 0, 0), qPrintable(mixer.failure()));

    session.click(mixer.trackRightOfThumb("HScroll1"));
    QVERIFY2(mixer.clickTaken("HScroll1", 5), qPrintable(mixer.failure()));
    QVERIFY2(mixer.reads(5, 0, 0), qPrintable(mixer.failure()));
    // Under the line of text, which a single-line edit control draws at its top; the captions
    // are read by message, the swatch is painted when Wine gets to it.
    QString mismatch;
    const bool painted = QTest::qWaitFor(
        [&] {
            const QImage interior = mixer.swatchInterior();
            mismatch =
                e2e::FirstMismatch(interior.copy(0, interior.height() - 1, interior.width(), 1), QColor(5, 0, 0));
            return mismatch.isEmpty();
        },
        kPasteTimeoutMs);
    QVERIFY2(painted, qPrintable(mismatch));
    QCOMPARE(mixer.control("txtColor").textLength, text.size());
}

QTEST_GUILESS_MAIN(tst_Win32Input)
#include "tst_win32input.moc"
