// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "color.h"
#include "frmmain.h"
#include "hscrollbar.h"
#include "mixerwindow.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>

// A failed check inside a helper only leaves the helper; this leaves the test as well.
#define VERIFY_SHOWN(...)                                                                                              \
    do {                                                                                                               \
        verifyShown(__VA_ARGS__);                                                                                      \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

// The bars' notifications as a user causes them, each followed by what the window then shows.
class tst_Input : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensUnmixed();
    void arrowClick_data();
    void arrowClick();
    void trackClick_data();
    void trackClick();
    void keys_data();
    void keys();
    void wheel();
    void drag();
    void everyCaptionIsRewritten();
    void typingIntoTheSwatch();
    void swatchDescription();
    void exits_data();
    void exits();

private:
    // Looks the bar up anew on each call, so no pointer to a bar has to be kept from one test to
    // the next.
    HScrollBar *bar(int channel) const;
    QPoint partOf(HScrollBar *bar, QStyle::SubControl part) const;
    // Sets a bar's start value without mouse or keys. Its own check only leaves this helper when
    // it fails, so the caller runs on with the failure recorded.
    void moveTo(int channel, int value);
    // The bars, the captions and the swatch; until a bar has moved the swatch is unmixed.
    void verifyShown(int red, int green, int blue, bool mixed = true) const;

    // One window object serves all tests and all data rows; init() opens it and cleanup() closes
    // it around each of them, which is what returns the bars to 0 and the swatch to unmixed.
    MixerWindow window;
};

void tst_Input::initTestCase()
{
    // The window member is already constructed here, but init() has not opened it yet, so the
    // colours are in place before the first open().
    MixerWindow::UseDistinctSystemColors();
}

void tst_Input::init()
{
    // Runs before each data row too. The tests count on it: they expect 0 from the bars they do
    // not touch.
    window.open();
    window.form->activateWindow();
    // Focus and key presses need an active window. If it does not become active in time, this
    // check fails and the test function is not run.
    QVERIFY(QTest::qWaitForWindowActive(window.form.get()));
}

void tst_Input::cleanup()
{
    window.close();
}

// Channel 1 is red, 2 green, 3 blue, as the bars are numbered.
HScrollBar *tst_Input::bar(int channel) const
{
    return window.control<HScrollBar>(QStringLiteral("HScroll%1").arg(channel));
}

// Where the style draws a part of the bar, so that clicks survive a change of style.
QPoint tst_Input::partOf(HScrollBar *bar, QStyle::SubControl part) const
{
    // Filled from the bar's present state, because the thumb and the stretches of track beside it
    // lie elsewhere at each value. Call this after moveTo(), not before, or the point belongs to
    // the old position.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.upsideDown = bar->invertedAppearance();
    // The centre of the part is as far as possible from its neighbours. With the thumb at 0, for
    // example, the centre of SC_ScrollBarAddPage lies about halfway along the free track.
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar).center();
}

void tst_Input::moveTo(int channel, int value)
{
    // Setting the value a bar already has changes nothing and notifies nobody, so moveTo(channel,
    // 0) on a freshly opened window leaves the swatch unmixed. The callers' last argument to
    // verifyShown() depends on this.
    bar(channel)->setValue(value);
    QCOMPARE(bar(channel)->value(), value);
}

// Checks the values first, then the captions, then the colour, and stops at the first mismatch.
// Call it through VERIFY_SHOWN, or the test goes on after a failure.
void tst_Input::verifyShown(int red, int green, int blue, bool mixed) const
{
    QCOMPARE(bar(1)->value(), red);
    QCOMPARE(bar(2)->value(), green);
    QCOMPARE(bar(3)->value(), blue);
    QCOMPARE(window.control<QLabel>(QStringLiteral("lblRed"))->text(), QStringLiteral("Red: %1").arg(red));
    QCOMPARE(window.control<QLabel>(QStringLiteral("lblGreen"))->text(), QStringLiteral("Green: %1").arg(green));
    QCOMPARE(window.control<QLabel>(QStringLiteral("lblBlue"))->text(), QStringLiteral("Blue: %1").arg(blue));
    // Three bars at 0 are ambiguous: black once a bar has moved and come back, kWindowText if none
    // has moved. The caller has to say which it expects.
    const QColor swatchColor = mixed ? QColor(red, green, blue) : MixerWindow::kWindowText;
    auto *swatch = window.control<QLineEdit>(QStringLiteral("txtColor"));
    QCOMPARE(swatch->palette().color(QPalette::Base), swatchColor);
    // The palette only says what should be painted, so the swatch is also drawn into an image and
    // one pixel read from it, 4 from the right edge and at half height, clear of text typed at the
    // left.
    const QImage shot = swatch->grab().toImage();
    QCOMPARE(shot.pixelColor(shot.width() - 4, shot.height() / 2), swatchColor);
}

// Touches no bar before looking, so it sees the state that open() itself leaves behind, with the
// captions already written.
void tst_Input::opensUnmixed()
{
    auto *swatch = window.control<QLineEdit>(QStringLiteral("txtColor"));
    QCOMPARE(swatch->palette().color(QPalette::Base), MixerWindow::kWindowText);
    const QImage shot = swatch->grab().toImage();
    QCOMPARE(shot.pixelColor(shot.width() - 4, shot.height() / 2), MixerWindow::kWindowText);
    QCOMPARE(window.control<QLabel>(QStringLiteral("lblRed"))->text(), QStringLiteral("Red: 0"));
    QCOMPARE(window.control<QLabel>(QStringLiteral("lblGreen"))->text(), QStringLiteral("Green: 0"));
    QCOMPARE(window.control<QLabel>(QStringLiteral("lblBlue"))->text(), QStringLiteral("Blue: 0"));
}

void tst_Input::arrowClick_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("start");
    QTest::addColumn<QStyle::SubControl>("arrow");
    QTest::addColumn<int>("expected");
    // How many Change signals the click must cause: 1 if the value moves, 0 if the bar already
    // stands at that end.
    QTest::addColumn<int>("changes");

    QTest::newRow("red right arrow from 0") << 1 << 0 << QStyle::SC_ScrollBarAddLine << 1 << 1;
    QTest::newRow("green left arrow from 10") << 2 << 10 << QStyle::SC_ScrollBarSubLine << 9 << 1;
    QTest::newRow("blue right arrow to the top") << 3 << 254 << QStyle::SC_ScrollBarAddLine << 255 << 1;
    QTest::newRow("red right arrow at 255 stays") << 1 << 255 << QStyle::SC_ScrollBarAddLine << 255 << 0;
    QTest::newRow("blue left arrow at 0 stays") << 3 << 0 << QStyle::SC_ScrollBarSubLine << 0 << 0;
}

void tst_Input::arrowClick()
{
    QFETCH(int, channel);
    QFETCH(int, start);
    QFETCH(QStyle::SubControl, arrow);
    QFETCH(int, expected);
    QFETCH(int, changes);
    moveTo(channel, start);
    // The spies start after moveTo(), so that the change it makes is not counted with the click's.
    QSignalSpy change(bar(channel), &HScrollBar::Change);
    QSignalSpy scroll(bar(channel), &HScrollBar::Scroll);

    QTest::mouseClick(bar(channel), Qt::LeftButton, {}, partOf(bar(channel), arrow));

    QCOMPARE(change.count(), changes);
    QCOMPARE(scroll.count(), 0);
    // The other two bars are still at 0 from init(). Channel 3 with expected 255 gives {0, 0,
    // 255}.
    int values[] = {0, 0, 0};
    values[channel - 1] = expected;
    // The swatch is mixed if either moveTo() or the click changed a value. The red bar at 255 has
    // changes 0 but start 255, so it is mixed; the blue bar at 0 has 0 for both and stays unmixed.
    VERIFY_SHOWN(values[0], values[1], values[2], start != 0 || changes != 0);
}

void tst_Input::trackClick_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("start");
    QTest::addColumn<QStyle::SubControl>("side");
    QTest::addColumn<int>("expected");

    QTest::newRow("red track right of the thumb") << 1 << 100 << QStyle::SC_ScrollBarAddPage << 105;
    // A click on the track moves by 5, cut off at the ends of the range: 253 + 5 = 258 becomes
    // 255, and in the row for blue at 3, 3 - 5 = -2 becomes 0.
    QTest::newRow("red at 253 clamps at 255, not 258") << 1 << 253 << QStyle::SC_ScrollBarAddPage << 255;
    QTest::newRow("green track left of the thumb") << 2 << 100 << QStyle::SC_ScrollBarSubPage << 95;
    QTest::newRow("blue at 3 clamps at 0") << 3 << 3 << QStyle::SC_ScrollBarSubPage << 0;
    QTest::newRow("blue from 0, far from the thumb") << 3 << 0 << QStyle::SC_ScrollBarAddPage << 5;
}

void tst_Input::trackClick()
{
    QFETCH(int, channel);
    QFETCH(int, start);
    QFETCH(QStyle::SubControl, side);
    QFETCH(int, expected);
    moveTo(channel, start);
    QSignalSpy change(bar(channel), &HScrollBar::Change);

    QTest::mouseClick(bar(channel), Qt::LeftButton, {}, partOf(bar(channel), side));

    // Each row moves the bar, if only by 2 as from 253 to 255, so there is one Change in all of
    // them and the swatch is always mixed.
    QCOMPARE(change.count(), 1);
    int values[] = {0, 0, 0};
    values[channel - 1] = expected;
    VERIFY_SHOWN(values[0], values[1], values[2]);
}

void tst_Input::keys_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<int>("expected");

    // Left, Up, Page Up and Home go towards 0, the other four towards 255. The small step is 1 and
    // the large step 5.
    QTest::newRow("Left one step down") << 100 << Qt::Key_Left << 99;
    QTest::newRow("Up one step down") << 100 << Qt::Key_Up << 99;
    QTest::newRow("Right one step up") << 100 << Qt::Key_Right << 101;
    QTest::newRow("Down one step up") << 100 << Qt::Key_Down << 101;
    QTest::newRow("Page Up one large step down") << 100 << Qt::Key_PageUp << 95;
    QTest::newRow("Page Down one large step up") << 100 << Qt::Key_PageDown << 105;
    QTest::newRow("Home to 0") << 100 << Qt::Key_Home << 0;
    QTest::newRow("End to 255") << 100 << Qt::Key_End << 255;
    QTest::newRow("Left at 0 stays") << 0 << Qt::Key_Left << 0;
    QTest::newRow("Page Down at 253 clamps") << 253 << Qt::Key_PageDown << 255;
    QTest::newRow("Page Up at 2 clamps") << 2 << Qt::Key_PageUp << 0;
}

void tst_Input::keys()
{
    QFETCH(int, start);
    QFETCH(Qt::Key, key);
    QFETCH(int, expected);
    // The bars are taken in turn within one window and each is left at the expected value, so the
    // check after the loop covers all three together.
    for (int channel = 1; channel <= 3; ++channel) {
        moveTo(channel, start);
        bar(channel)->setFocus();
        QSignalSpy change(bar(channel), &HScrollBar::Change);
        QTest::keyClick(bar(channel), key);
        QCOMPARE(bar(channel)->value(), expected);
        // A key that cannot move the bar, such as Left at 0, must not send Change.
        QCOMPARE(change.count(), start == expected ? 0 : 1);
    }
    // Only the row that starts and ends at 0 leaves the swatch unmixed, as no bar has moved in it.
    VERIFY_SHOWN(expected, expected, expected, start != 0 || expected != 0);
}

void tst_Input::wheel()
{
    QSignalSpy change(bar(2), &HScrollBar::Change);
    const QPoint at = partOf(bar(2), QStyle::SC_ScrollBarGroove);
    // An angle delta of -120 is one notch towards the user, which raises the value. How far is
    // left open: the test asks only for more than 0 and for a single Change, then compares the
    // window with whatever value the bar took.
    QWheelEvent turn(at, bar(2)->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(bar(2), &turn);
    QCOMPARE_GT(bar(2)->value(), 0);
    QCOMPARE(change.count(), 1);
    VERIFY_SHOWN(0, bar(2)->value(), 0);
}

// Scroll follows the thumb while it moves, with the window updated each time; Change comes
// once, on release.
void tst_Input::drag()
{
    HScrollBar *green = bar(2);
    // Values other than 0 on the outer bars show that dragging green leaves them alone and that
    // the swatch mixes all three.
    moveTo(1, 10);
    moveTo(3, 200);
    QSignalSpy change(green, &HScrollBar::Change);
    QSignalSpy scroll(green, &HScrollBar::Scroll);

    QPoint at = partOf(green, QStyle::SC_ScrollBarSlider);
    QTest::mousePress(green, Qt::LeftButton, {}, at);
    int last = green->value();
    // Twelve moves of 12 pixels carry the pointer 144 pixels. Each must raise the value, so the
    // bar has to be wide enough that the thumb does not reach its end before the last move.
    for (int step = 0; step < 12; ++step) {
        at.rx() += 12;
        QTest::mouseMove(green, at);
        QVERIFY2(green->value() > last, "the thumb follows the pointer");
        last = green->value();
        QCOMPARE(scroll.count(), step + 1);
        QCOMPARE(change.count(), 0);
        VERIFY_SHOWN(10, last, 200);
    }
    // Released where the last move ended, so the value stays and no thirteenth Scroll comes.
    QTest::mouseRelease(green, Qt::LeftButton, {}, at);
    QCOMPARE(change.count(), 1);
    QCOMPARE(scroll.count(), 12);
    VERIFY_SHOWN(10, last, 200);

    // A press and release on the thumb that does not move it changes nothing.
    QTest::mouseClick(green, Qt::LeftButton, {}, partOf(green, QStyle::SC_ScrollBarSlider));
    // Still the one from the drag. The click asked partOf() again because the thumb is no longer
    // where the drag began.
    QCOMPARE(change.count(), 1);
}

// Whichever bar moves, all three captions are written again from the bars.
void tst_Input::everyCaptionIsRewritten()
{
    moveTo(1, 40);
    moveTo(3, 60);
    // Spoilt only after both moveTo() calls, which would have written them again. What repairs
    // them can then only be the key press on green, which takes it from 0 to 1.
    window.control<QLabel>(QStringLiteral("lblRed"))->setText(QStringLiteral("stale"));
    window.control<QLabel>(QStringLiteral("lblBlue"))->setText(QStringLiteral("stale"));
    bar(2)->setFocus();
    QTest::keyClick(bar(2), Qt::Key_Right);
    VERIFY_SHOWN(40, 1, 60);
}

void tst_Input::typingIntoTheSwatch()
{
    auto *swatch = window.control<QLineEdit>(QStringLiteral("txtColor"));
    moveTo(1, 255);
    QTest::mouseClick(swatch, Qt::LeftButton);
    QVERIFY(swatch->hasFocus());
    QTest::keyClicks(swatch, QStringLiteral("not a colour"));
    QCOMPARE(swatch->text(), QStringLiteral("not a colour"));
    // Typing changes the text alone; the colour still comes from the bars, and below, moving a bar
    // leaves the text alone in turn.
    VERIFY_SHOWN(255, 0, 0);

    bar(3)->setFocus();
    QTest::keyClick(bar(3), Qt::Key_End);
    QCOMPARE(swatch->text(), QStringLiteral("not a colour"));
    VERIFY_SHOWN(255, 0, 255);
}

// A screen reader hears the colour the swatch shows, before any mixing too, while its text
// and editing stay those of a text box.
void tst_Input::swatchDescription()
{
    auto *swatch = window.control<QLineEdit>(QStringLiteral("txtColor"));
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(swatch);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Mixed color"));
    // Read before any bar moves, so this describes the unmixed swatch, although all the bars are
    // at 0.
    QCOMPARE(accessible->text(QAccessible::Description), QStringLiteral("red 32, green 64, blue 96"));

    moveTo(1, 10);
    moveTo(2, 128);
    moveTo(3, 200);
    // The same interface is asked again after the moves, so the description must follow the colour
    // and not stay as it was when first queried.
    QCOMPARE(accessible->text(QAccessible::Description), QStringLiteral("red 10, green 128, blue 200"));

    swatch->setFocus();
    QTest::keyClicks(swatch, QStringLiteral("abc"));
    QAccessibleTextInterface *text = accessible->textInterface();
    QVERIFY(text);
    QCOMPARE(text->characterCount(), 3);
    QCOMPARE(text->text(0, 3), QStringLiteral("abc"));
    QCOMPARE(text->cursorPosition(), 3);
    QAccessibleEditableTextInterface *editable = accessible->editableTextInterface();
    QVERIFY(editable);
    // The end offset is exclusive: from 1 to 2 is just the "b", so "abc" becomes "axyc".
    editable->replaceText(1, 2, QStringLiteral("xy"));
    QCOMPARE(swatch->text(), QStringLiteral("axyc"));
    QCOMPARE(accessible->text(QAccessible::Description), QStringLiteral("red 10, green 128, blue 200"));
}

void tst_Input::exits_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("click on Exit") << "click";
    QTest::newRow("Alt+X") << "alt+x";
    QTest::newRow("close box") << "close";
    QTest::newRow("Alt+Shift+X") << "alt+shift+x";
    QTest::newRow("Return on the focused Exit") << "return";
    QTest::newRow("the keypad's Enter on the focused Exit") << "enter";
}

// Each way out leaves the event loop with status 0, and no procedure runs after Exit.
void tst_Input::exits()
{
    QFETCH(QString, how);
    // Queued before exec() and run once the event loop turns, since the loop has to be running for
    // the exit to end it. The lambda copies the row's name.
    QTimer::singleShot(0, window.form.get(), [this, how] {
        // The two Alt chords are sent to the form, whichever control has the focus; the click,
        // Return and Enter go to cmdExit itself.
        if (how == QLatin1StringView("click"))
            QTest::mouseClick(window.control(QStringLiteral("cmdExit")), Qt::LeftButton);
        else if (how == QLatin1StringView("alt+x"))
            QTest::keyClick(window.form.get(), Qt::Key_X, Qt::AltModifier);
        else if (how == QLatin1StringView("alt+shift+x"))
            QTest::keyClick(window.form.get(), Qt::Key_X, Qt::AltModifier | Qt::ShiftModifier);
        else if (how == QLatin1StringView("return") || how == QLatin1StringView("enter")) {
            QWidget *exit = window.control(QStringLiteral("cmdExit"));
            exit->setFocus();
            if (how == QLatin1StringView("return"))
                QTest::keyClick(exit, Qt::Key_Return);
            else
                QTest::keyClick(exit, Qt::Key_Enter, Qt::KeypadModifier);
        } else
            window.form->close();
    });
    // If the way out does not work, this ends the loop after 5 seconds with status 99, so the
    // comparison below fails and the test does not hang.
    QTimer::singleShot(5000, window.form.get(), [] { QCoreApplication::exit(99); });
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!window.form->isVisible());
    // After Exit, moving the red bar to 9 must leave its caption at "Red: 0". The row that closes
    // the form directly is left out of this check.
    if (how != QLatin1StringView("close")) {
        bar(1)->setValue(9);
        QCOMPARE(window.control<QLabel>(QStringLiteral("lblRed"))->text(), QStringLiteral("Red: 0"));
    }
}

// Widgets need a QApplication, which this macro creates before the test object and therefore
// before its window member.
QTEST_MAIN(tst_Input)
#include "tst_input.moc"
