// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "inputrows.h"
#include "messages.h"
#include "mixer.h"

#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QTest>
#include <QTextBoundaryFinder>

#include <X11/keysym.h>

using e2e::kCharBoundary;
using e2e::kLineStart;
using e2e::kScreen;
using e2e::kWordStart;

// What a screen reader reads from the running program: names, roles, values and the focus.
class tst_ScreenReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    // Qt Test calls a slot named after a test with _data added before that test, then runs the
    // test once per row. Neither opensUnmixed nor tabOrder has such a slot, so both run once.
    void controls_data();
    void controls();
    void opensUnmixed();
    void opensWithFocus_data();
    void opensWithFocus();
    void announcesOpening_data();
    void announcesOpening();
    void tabOrder();
    void swatchDescription_data();
    void swatchDescription();
    void longText_data();
    void longText();
};

void tst_ScreenReader::initTestCase()
{
    e2e::HandleMessagesInTestThread();
}

void tst_ScreenReader::init()
{
    // The pattern matches any text, so whatever warning the test process logs fails the test. It
    // holds only for the test function that is running, which is why it is set here, before each
    // one and each row, and not once for the whole class.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void tst_ScreenReader::controls_data()
{
    // The column names and types must match the QFETCH lines in controls(), which look them up by
    // name at run time.
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("name");
    QTest::newRow("txtColor") << QStringLiteral("txtColor") << QStringLiteral("text") << QStringLiteral("Mixed color");
    QTest::newRow("cmdExit") << QStringLiteral("cmdExit") << QStringLiteral("push button") << QStringLiteral("Exit");
    QTest::newRow("HScroll1") << QStringLiteral("HScroll1") << QStringLiteral("scroll bar") << QStringLiteral("Red");
    QTest::newRow("HScroll2") << QStringLiteral("HScroll2") << QStringLiteral("scroll bar") << QStringLiteral("Green");
    QTest::newRow("HScroll3") << QStringLiteral("HScroll3") << QStringLiteral("scroll bar") << QStringLiteral("Blue");
    // A caption's name carries its channel's value, 0 at the start, while the bar beside it is
    // named by the colour alone.
    QTest::newRow("lblRed") << QStringLiteral("lblRed") << QStringLiteral("label") << QStringLiteral("Red: 0");
    QTest::newRow("lblGreen") << QStringLiteral("lblGreen") << QStringLiteral("label") << QStringLiteral("Green: 0");
    QTest::newRow("lblBlue") << QStringLiteral("lblBlue") << QStringLiteral("label") << QStringLiteral("Blue: 0");
}

void tst_ScreenReader::controls()
{
    QFETCH(QString, control);
    QFETCH(QString, role);
    QFETCH(QString, name);
    e2e::Mixer mixer;
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    // These comparisons read once and do not retry, so the window and its names must be in place
    // by the time open() returns true.
    QCOMPARE(mixer.reader().name(mixer.window()), QStringLiteral("Color Configure"));
    const e2e::Accessible object = mixer.control(control.toStdString());
    QCOMPARE(mixer.reader().roleName(object), role);
    QCOMPARE(mixer.reader().name(object), name);
}

void tst_ScreenReader::opensUnmixed()
{
    // With this scheme the window text is red 32, green 64, blue 192. A swatch painted with the
    // mix of 0, 0, 0 would be black and fail below, although the three values read 0.
    e2e::Mixer mixer({.colorScheme = e2e::kDistinctColors});
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    QVERIFY2(mixer.reads(0, 0, 0), qPrintable(mixer.failure()));
    QVERIFY2(mixer.swatchShows(e2e::kDistinctColors.windowText), qPrintable(mixer.failure()));
    QCOMPARE(mixer.reader().text(mixer.control("txtColor")), QString());
}

void tst_ScreenReader::opensWithFocus_data()
{
    QTest::addColumn<e2e::WindowManager>("manager");
    QTest::newRow("icewm") << e2e::WindowManager::IceWM;
    QTest::newRow("openbox, which focuses a window off the taskbar only on request") << e2e::WindowManager::Openbox;
}

// The keys reach the red bar from the start, without a click into the window first.
void tst_ScreenReader::opensWithFocus()
{
    QFETCH(e2e::WindowManager, manager);
    e2e::Mixer mixer({.windowManager = manager});
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    // The focus comes from the window manager some time after the window opens. The key goes out
    // only once the red bar has it, or it could land elsewhere. One tap of the right arrow then
    // takes red from 0 to 1.
    QTRY_COMPARE_WITH_TIMEOUT(mixer.focusedControl(), QStringLiteral("HScroll1"), e2e::kPatienceMs);
    mixer.session().tapKey(XK_Right);
    QVERIFY2(mixer.shows(1, 0, 0), qPrintable(mixer.failure()));
}

void tst_ScreenReader::announcesOpening_data()
{
    // The two columns are two ways to make the bus late: a fixed delay in milliseconds, or a hold
    // that ends with the focus. The held row leaves the delay at 0.
    QTest::addColumn<int>("busDelayMs");
    QTest::addColumn<bool>("heldUntilFocused");
    QTest::newRow("a stand-in tells the accessibility bus at once") << 0 << false;
    QTest::newRow("the accessibility bus found 1 s late") << 1000 << false;
    QTest::newRow("the accessibility bus found 3 s late") << 3000 << false;
    QTest::newRow("the accessibility bus found once the window has the focus") << 0 << true;
}

// A screen reader that listens hears the window open, its title and then the focused bar,
// however late the program finds the accessibility bus, and the title once.
void tst_ScreenReader::announcesOpening()
{
    QFETCH(int, busDelayMs);
    QFETCH(bool, heldUntilFocused);
    e2e::Session session({.accessibilityBusDelayMs = busDelayMs});
    QVERIFY2(session.start(), qPrintable(session.failure()));
    // The listener needs the bus that the started session provides, and must listen before the
    // program starts, or the first events could pass unheard.
    const e2e::EventListener listener(
        session.accessibilityBus(), {QStringLiteral("Window:Activate"), QStringLiteral("Object:StateChanged:Focused")});
    QVERIFY2(listener.failure().isEmpty(), qPrintable(listener.failure()));
    QVERIFY2(heldUntilFocused ? session.startProgramBeforeAccessibilityBus() : session.startProgram(),
             qPrintable(session.failure()));

    const e2e::ScreenReader reader(session.accessibilityBus());
    // The process id exists only once the program has started. It tells the program's events from
    // those of others on the same bus.
    const auto pid = quint64(session.program().processId());
    // Writes an event as one line that can be compared whole. An empty detail leaves two blanks in
    // a row, as in "Window:Activate  0". The role and name are asked of the source when the line
    // is written, not when the event came.
    const auto said = [&](const e2e::Event &event) {
        return QStringLiteral("%1 %2 %3 \"%4\" from %5 \"%6\"")
            .arg(event.kind, event.detail)
            .arg(event.detail1)
            .arg(event.data, reader.roleName(event.source()), reader.name(event.source()));
    };
    // Once: a screen reader says the title on each activation.
    const QString activation = QStringLiteral("Window:Activate  0 \"Color Configure\" from filler \"Color Configure\"");
    const QString focus = QStringLiteral("Object:StateChanged focused 1 \"\" from scroll bar \"Red\"");
    QStringList heard;
    // Rebuilds the list from everything the listener has so far, so that polling again does not
    // count an event twice. A sender that has left the bus yields process id 0 and is skipped.
    const auto hear = [&] {
        heard.clear();
        for (const e2e::Event &event : listener.heard()) {
            if (session.accessibilityBus().interface()->servicePid(event.sender).value() == pid)
                heard << said(event);
        }
    };
    const auto heardSoFar = [&] {
        return QStringLiteral("the screen reader heard: ") + heard.join(QStringLiteral(" | "));
    };
    const bool announced = QTest::qWaitFor(
        [&] {
            hear();
            // The index is -1 if there is no activation yet, but then the count is 0 and the test
            // below is false before the index matters. The search for the focus starts at the
            // activation, so a focus event heard only before it does not count: activation at 0
            // and focus at 1 pass, the other way round fails.
            const qsizetype activated = heard.indexOf(activation);
            return heard.count(activation) == 1 && heard.indexOf(focus, activated) > activated;
        },
        e2e::kPatienceMs);
    QVERIFY2(announced, qPrintable(heardSoFar()));
    // What comes before the focus moves on is all heard once its event has come.
    session.tapKey(XK_Tab);
    const QString moved = QStringLiteral("Object:StateChanged focused 1 \"\" from scroll bar \"Green\"");
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     hear();
                     return heard.contains(moved);
                 },
                 e2e::kPatienceMs),
             qPrintable(heardSoFar()));
    // The list is as the last poll left it, up to the green bar's focus event at least. A second
    // activation that came after the first wait makes the count 2 here.
    QVERIFY2(heard.count(activation) == 1, qPrintable(heardSoFar()));
}

void tst_ScreenReader::tabOrder()
{
    e2e::Mixer mixer;
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    // The red bar stands at both ends, so the last step checks that Tab wraps round. The first
    // entry is compared before any key, which makes five taps for six entries.
    const std::string_view order[] = {"HScroll1", "HScroll2", "HScroll3", "cmdExit", "txtColor", "HScroll1"};
    for (std::size_t i = 0; i < std::size(order); ++i) {
        if (i > 0)
            mixer.session().tapKey(XK_Tab);
        // Each stop is awaited before the next Tab, so a wrong one is reported where it happens.
        QTRY_COMPARE_WITH_TIMEOUT(mixer.focusedControl(),
                                  QString::fromUtf8(order[i].data(), qsizetype(order[i].size())), e2e::kPatienceMs);
    }
}

void tst_ScreenReader::swatchDescription_data()
{
    // An empty list leaves the bars alone, and an empty string leaves the swatch without a click
    // or typing.
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("description");
    // Before any bar moves the swatch shows system colour 8, this session's window text.
    QTest::newRow("at start, the window-text colour")
        << QList<int>{} << QString() << QStringLiteral("red 32, green 64, blue 192");
    QTest::newRow("mixed") << QList<int>{10, 128, 200} << QString() << QStringLiteral("red 10, green 128, blue 200");
    QTest::newRow("mixed, with text typed into the swatch")
        << QList<int>{255, 0, 7} << QStringLiteral("abc") << QStringLiteral("red 255, green 0, blue 7");
}

// The swatch says which colour it shows, as its background has it when the reader asks.
void tst_ScreenReader::swatchDescription()
{
    QFETCH(QList<int>, values);
    QFETCH(QString, typed);
    QFETCH(QString, description);
    e2e::Mixer mixer({.colorScheme = e2e::kDistinctColors});
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    // The values are in the order of kChannels: 10, 128, 200 sets red to 10, green to 128 and blue
    // to 200.
    for (qsizetype i = 0; i < values.size(); ++i)
        QVERIFY2(mixer.moveWithKeys(e2e::kChannels[i].bar, values[i]), qPrintable(mixer.failure()));
    const e2e::Accessible swatch = mixer.control("txtColor");
    if (!typed.isEmpty()) {
        mixer.session().click(mixer.place("txtColor").center());
        // Letters typed before the swatch has the focus would go to the control that had it.
        QTRY_VERIFY_WITH_TIMEOUT(mixer.reader().focused(mixer.window()) == swatch, e2e::kPatienceMs);
        // A key symbol equals the character's code for printable Latin-1 only ('a' is 0x61 in
        // both), so the typed column must keep to such characters.
        for (QChar letter : typed)
            mixer.session().tapKey(letter.unicode());
        // The description is read only after the text has arrived, so that the row does test it
        // with text in the box.
        QTRY_COMPARE_WITH_TIMEOUT(mixer.reader().text(swatch), typed, e2e::kPatienceMs);
    }
    QTRY_COMPARE_WITH_TIMEOUT(mixer.reader().description(swatch), description, e2e::kPatienceMs);
    // The name stays the same whatever is mixed or typed; only the description follows the colour.
    QCOMPARE(mixer.reader().name(swatch), QStringLiteral("Mixed color"));
}

void tst_ScreenReader::longText_data()
{
    // The keys are tapped after the paste and decide where the caret ends up. The test takes an
    // empty list to mean the end of the text and any other to mean the start, so a new row with
    // other keys needs new expectations below.
    QTest::addColumn<QList<quint32>>("keys");
    QTest::newRow("caret at the end, as the paste leaves it") << QList<quint32>{};
    QTest::newRow("caret at the start, the end scrolled away") << QList<quint32>{XK_Home};
}

// What a screen reader asks of the swatch on a caret move, with a mebibyte in it: every call
// answers, and right: the character, the word and the line at the caret, where a character is
// drawn, shown or scrolled away, and which one is at a point.
void tst_ScreenReader::longText()
{
    QFETCH(QList<quint32>, keys);
    e2e::Mixer mixer;
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    e2e::Session &session = mixer.session();
    const QString text = QString::fromUtf8(e2e::MebibyteLine());
    // The text must be on offer before Ctrl+V asks for it.
    QVERIFY2(session.offerClipboard(text.toUtf8()), qPrintable(session.failure()));
    session.click(mixer.place("txtColor").center());
    QTRY_COMPARE_WITH_TIMEOUT(mixer.focusedControl(), QStringLiteral("txtColor"), e2e::kPatienceMs);
    session.tapKey(XK_v, {XK_Control_L});
    const e2e::Accessible box = mixer.control("txtColor");
    // Waits for the whole text, not just for some of it, since the offsets below are worked out
    // from its full length.
    QTRY_COMPARE_WITH_TIMEOUT(mixer.reader().characterCount(box), int(text.size()), e2e::kPatienceMs);
    for (const quint32 key : keys)
        session.tapKey(key);
    // Home moves the caret without changing the character count, so the wait above cannot tell
    // whether it was handled.
    QVERIFY2(session.waitForInputHandled(), qPrintable(session.failure()));

    QString error;
    // All calls share the one error string, so it is checked after each call, before the reply is
    // used.
    const auto call = [&](const char *method, const QVariantList &arguments) {
        return mixer.reader().callText(box, QString::fromLatin1(method), arguments, &error);
    };
    const QVariantList caretReply = call("GetCaretOffset", {});
    // A failed call would leave the value below at 0, which is just what the row with Home
    // expects.
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The offset comes wrapped in a D-Bus variant and has to be unwrapped before it converts to a
    // number.
    const int caret = caretReply.value(0).value<QDBusVariant>().variant().toInt();
    QCOMPARE(caret, keys.isEmpty() ? int(text.size()) : 0);

    // The word that holds the character at the caret, or the one before it at the end.
    const int inWord = std::min(caret, int(text.size()) - 3);
    // Works out the expected words from the text itself. With the caret at the end, inWord is
    // three characters before it; with the caret at the start it is 0.
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    words.setPosition(inWord);
    // toPreviousBoundary() always moves back, so a position that is already a boundary is kept, or
    // the word before would be taken. In "ab cd", with boundaries at 0, 2, 3 and 5, position 4
    // gives the start 3, and position 3 stays.
    const int wordStart = words.isAtBoundary() ? inWord : int(words.toPreviousBoundary());
    // The finder stands on wordStart in both cases, so the next boundary is the word's end: 5 in
    // that example.
    const int wordEnd = int(words.toNextBoundary());
    const QVariantList word = call("GetTextAtOffset", {inWord, kWordStart});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(word, (QVariantList{text.mid(wordStart, wordEnd - wordStart), wordStart, wordEnd}));
    // The items beside it, the blanks before and after it, where the text goes on.
    const QVariantList none{QString(), -1, -1};
    // The finder has moved on to the word's end and must be put back. From position 0 there is no
    // boundary before, the result is -1, and the empty item is expected; this is the case with the
    // caret at the start.
    words.setPosition(wordStart);
    const int beforeStart = int(words.toPreviousBoundary());
    const QVariantList itemBefore =
        beforeStart < 0 ? none : QVariantList{text.mid(beforeStart, wordStart - beforeStart), beforeStart, wordStart};
    const QVariantList previous = call("GetTextBeforeOffset", {inWord, kWordStart});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(previous, itemBefore);
    // Set again because the step back moved the finder. If the word ends the text, there is no
    // next boundary and the empty item is expected here too.
    words.setPosition(wordEnd);
    const int afterEnd = int(words.toNextBoundary());
    const QVariantList itemAfter =
        afterEnd < 0 ? none : QVariantList{text.mid(wordEnd, afterEnd - wordEnd), wordEnd, afterEnd};
    const QVariantList next = call("GetTextAfterOffset", {inWord, kWordStart});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(next, itemAfter);
    // At the end of the text there is no word: the reader asks there after a paste.
    const QVariantList atCaret = call("GetTextAtOffset", {caret, kWordStart});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // At the end the reply is an empty text with the caret as both start and end, not the -1 of a
    // missing neighbour. In the other row caret and inWord are both 0, so the word must be the
    // same as before.
    if (caret == text.size())
        QCOMPARE(atCaret, (QVariantList{QString(), caret, caret}));
    else
        QCOMPARE(atCaret, word);
    // The expected end, inWord + 1, holds as long as the character there is a single UTF-16 unit.
    const QVariantList character = call("GetTextAtOffset", {inWord, kCharBoundary});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(character, (QVariantList{text.mid(inWord, 1), inWord, inWord + 1}));
    // The box has one line: the whole text.
    const QVariantList line = call("GetTextAtOffset", {caret, kLineStart});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(line.value(1).toInt(), 0);
    QCOMPARE(line.value(2).toInt(), int(text.size()));
    // The text is compared apart from the offsets, so that a mismatch reports two lengths and not
    // a mebibyte of characters.
    const QString lineText = line.value(0).toString();
    QVERIFY2(lineText == text, qPrintable(QStringLiteral("the line has %1 characters, not the text's %2, or others")
                                              .arg(lineText.size())
                                              .arg(text.size())));

    // The character beside the caret shows inside the box; the other end of the text lies
    // beyond the box's edge, on the same row. The box is where the reader has it, as it reads
    // everything else.
    const QRect swatch = mixer.reader().extents(box);
    // An offset names the character after it, so with the caret at the end the one beside it is
    // caret - 1. For a text of five characters that shows 4 and hides 0; with the caret at the
    // start it shows 0 and hides 4.
    const int shown = keys.isEmpty() ? caret - 1 : 0;
    const int hidden = keys.isEmpty() ? 0 : int(text.size()) - 1;
    // The reply holds x, y, width and height in screen coordinates, the same as the swatch's
    // rectangle, so the two can be compared directly.
    const auto extents = [&](int offset) {
        const QVariantList reply = call("GetCharacterExtents", {offset, kScreen});
        return QRect(reply.value(0).toInt(), reply.value(1).toInt(), reply.value(2).toInt(), reply.value(3).toInt());
    };
    const QRect near = extents(shown);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // A rectangle without width or height is refused as well, since a character that shows must
    // take up room.
    QVERIFY2(swatch.contains(near) && !near.isEmpty(),
             qPrintable(QStringLiteral("character %1 at %2,%3 %4x%5, the swatch at %6,%7 %8x%9")
                            .arg(shown)
                            .arg(near.x())
                            .arg(near.y())
                            .arg(near.width())
                            .arg(near.height())
                            .arg(swatch.x())
                            .arg(swatch.y())
                            .arg(swatch.width())
                            .arg(swatch.height())));
    const QRect far = extents(hidden);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // QRect's right() is the last column inside the rectangle, so the strict comparisons allow no
    // shared column. With the swatch starting at 100, a character at 90 that is 10 wide ends at 99
    // and passes.
    QVERIFY2(keys.isEmpty() ? far.right() < swatch.left() : far.left() > swatch.right(),
             qPrintable(QStringLiteral("character %1 at x %2, the swatch from %3 to %4")
                            .arg(hidden)
                            .arg(far.x())
                            .arg(swatch.left())
                            .arg(swatch.right())));
    // A character scrolled away still has a real place: the same top and height as the visible
    // one, only further along the row.
    QCOMPARE(far.top(), near.top());
    QCOMPARE(far.height(), near.height());

    // Goes the other way, from a place to an offset. The centre of the visible character lies
    // inside the box, as checked above, and must lead back to that character.
    const QVariantList atPoint = call("GetOffsetAtPoint", {near.center().x(), near.center().y(), kScreen});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(atPoint.value(0).toInt(), shown);
}

// The main function makes a QCoreApplication, enough for the event loop that the waits run, as the
// test has no window of its own. The moc file is included after it because the class is declared
// in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_ScreenReader)
#include "tst_screenreader.moc"
