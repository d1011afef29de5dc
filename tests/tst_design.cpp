// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "color.h"
#include "design.h"
#include "frmmain.h"
#include "mixerwindow.h"
#include "toolkit.h"

#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <limits>

// The window against its design: what the live widgets say after the window has opened.
class tst_Design : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test, and init and cleanup around each data row, so
    // no row sees a bar moved or a focus shifted by another.
    void initTestCase();
    void init();
    void cleanup();

    void frame();
    // Qt Test pairs a function with the one named like it plus _data and runs it once per row. The
    // data functions run before init has opened a window, so they must not touch window.form.
    void geometry_data();
    void geometry();
    void scrollSettings_data();
    void scrollSettings();
    void texts();
    void colors_data();
    void colors();
    void fonts_data();
    void fonts();
    void captionsFit_data();
    void captionsFit();
    void tabOrderAndFocus();
    void focusedBarShowsIt();
    void accessibility_data();
    void accessibility();
    void systemColors_data();
    void systemColors();

private:
    // Holds a form only between init and cleanup; outside them its pointer is null.
    MixerWindow window;
};

void tst_Design::initTestCase()
{
    // The palette belongs to the application and stays for the whole run. It is set before the
    // first window opens, and colors_data and systemColors_data count on it.
    MixerWindow::UseDistinctSystemColors();
}

void tst_Design::init()
{
    window.open();
    // Geometry, focus and painting are settled only once the window system shows the window, so
    // the tests wait for that.
    QVERIFY(QTest::qWaitForWindowExposed(window.form.get()));
    // The pixel figures below hold at 96 dpi alone. Checking it here makes another resolution fail
    // with its cause instead of as many wrong rectangles.
    QCOMPARE(window.form->logicalDpiX(), 96);
    QCOMPARE(window.form->logicalDpiY(), 96);
}

void tst_Design::cleanup()
{
    // Qt Test calls this after a failed row too, so the next init starts without an old window.
    window.close();
}

void tst_Design::frame()
{
    QCOMPARE(window.form->objectName(), QStringLiteral("frmMain"));
    QCOMPARE(window.form->windowTitle(), QStringLiteral("Color Configure"));
    // geometry() leaves out the window manager's frame, so this is the client area. The equal
    // minimum and maximum size below are what keep the window from being resized.
    QCOMPARE(window.form->geometry(), QRect(163, 210, 514, 121));
    QCOMPARE(window.form->minimumSize(), QSize(514, 121));
    QCOMPARE(window.form->maximumSize(), QSize(514, 121));
    const Qt::WindowFlags flags = window.form->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(window.form->windowIcon().isNull());
    // The point lies near the bottom left corner, below the labels, which end at y 73, and left of
    // txtColor, which starts at x 112, so it shows the form's own background.
    QCOMPARE(window.form->grab().toImage().pixelColor(2, 118), QColor(Qt::black));
}

// The pixel figures at 96 dpi, written out independently of the twips in the design.
void tst_Design::geometry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("pixels");

    // The rectangles are x, y, width, height. The bars and cmdExit share their right edge: 112 +
    // 393 and 424 + 81 are both 505, within the form's 514.
    QTest::newRow("txtColor") << "txtColor" << QRect(112, 80, 297, 33);
    QTest::newRow("cmdExit") << "cmdExit" << QRect(424, 80, 81, 33);
    QTest::newRow("HScroll3") << "HScroll3" << QRect(112, 56, 393, 17);
    QTest::newRow("HScroll2") << "HScroll2" << QRect(112, 32, 393, 17);
    QTest::newRow("HScroll1") << "HScroll1" << QRect(112, 8, 393, 17);
    QTest::newRow("lblBlue") << "lblBlue" << QRect(8, 56, 89, 17);
    QTest::newRow("lblGreen") << "lblGreen" << QRect(8, 32, 89, 17);
    QTest::newRow("lblRed") << "lblRed" << QRect(8, 8, 89, 17);
}

void tst_Design::geometry()
{
    QFETCH(QString, name);
    QFETCH(QRect, pixels);
    // A missing control ends the run in control(), so the pointer needs no check here or in the
    // other tests.
    QWidget *widget = window.control(name);
    QCOMPARE(widget->geometry(), pixels);
    QVERIFY(widget->isVisible());
    // Nothing overlaps, and everything lies inside the client area.
    QVERIFY(window.form->rect().contains(widget->geometry()));
    for (const ControlDesign &other : kMixerDesign.controls) {
        // A rectangle intersects itself, so the control under test is skipped.
        if (other.name != name.toStdString())
            QVERIFY2(!widget->geometry().intersects(window.control(ToQString(other.name))->geometry()),
                     other.name.data());
    }
}

void tst_Design::scrollSettings_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("HScroll1, red") << "HScroll1";
    QTest::newRow("HScroll2, green") << "HScroll2";
    QTest::newRow("HScroll3, blue") << "HScroll3";
}

void tst_Design::scrollSettings()
{
    QFETCH(QString, name);
    // The lookup goes by class as well as by name, so a control of another class with this name
    // counts as missing.
    auto *bar = window.control<QScrollBar>(name);
    QCOMPARE(bar->orientation(), Qt::Horizontal);
    QCOMPARE(bar->minimum(), 0);
    // A QScrollBar can reach its maximum, so 0 to 255 gives 256 positions, one for each value of a
    // channel.
    QCOMPARE(bar->maximum(), 255);
    QCOMPARE(bar->singleStep(), 1);
    QCOMPARE(bar->pageStep(), 5);
    QCOMPARE(bar->value(), 0);
}

void tst_Design::texts()
{
    QCOMPARE(window.control<QLabel>(QStringLiteral("lblRed"))->text(), QStringLiteral("Red: 0"));
    QCOMPARE(window.control<QLabel>(QStringLiteral("lblGreen"))->text(), QStringLiteral("Green: 0"));
    QCOMPARE(window.control<QLabel>(QStringLiteral("lblBlue"))->text(), QStringLiteral("Blue: 0"));
    auto *exit = window.control<QPushButton>(QStringLiteral("cmdExit"));
    QCOMPARE(exit->text(), QStringLiteral("E&xit"));
    // Qt derives this shortcut from the ampersand before the x in the text, so changing the
    // caption can change the key.
    QCOMPARE(exit->shortcut(), QKeySequence(Qt::ALT | Qt::Key_X));
    auto *swatch = window.control<QLineEdit>(QStringLiteral("txtColor"));
    QVERIFY(swatch->text().isEmpty());
    QCOMPARE(swatch->maxLength(), std::numeric_limits<int>::max()); // no length limit
}

void tst_Design::colors_data()
{
    // Read after initTestCase has changed the palette. The Text role is not among the two colours
    // set there, so the swatch's text is compared with the platform's own.
    const QPalette platform = QApplication::palette();
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("background");

    const QColor buttonText = MixerWindow::kButtonText;
    QTest::newRow("lblRed: red on button text") << "lblRed" << QColor(255, 0, 0) << buttonText;
    QTest::newRow("lblGreen: half green on button text") << "lblGreen" << QColor(0, 128, 0) << buttonText;
    QTest::newRow("lblBlue: blue on button text") << "lblBlue" << QColor(0, 0, 255) << buttonText;
    QTest::newRow("txtColor: window text before any bar moves")
        << "txtColor" << platform.color(QPalette::Text) << MixerWindow::kWindowText;
}

void tst_Design::colors()
{
    QFETCH(QString, name);
    QFETCH(QColor, text);
    QFETCH(QColor, background);
    QWidget *widget = window.control(name);
    // The widget is asked for its own roles, because labels, line edits and others take their
    // colours from different palette entries.
    QCOMPARE(widget->palette().color(widget->foregroundRole()), text);
    QCOMPARE(widget->palette().color(widget->backgroundRole()), background);
    // What the window paints there: the control's bottom-right inner corner is free of text and frame.
    const QImage shot = window.form->grab(widget->geometry()).toImage();
    // The picture is cut from the form rather than the control, so a background left unpainted
    // would show the form behind it. For a label of 89 by 17 the sample is the pixel (85, 13).
    QCOMPARE(shot.pixelColor(shot.width() - 4, shot.height() - 4), background);
}

void tst_Design::fonts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("captionFont");
    // The rows come from the design table, so a control added there is tested without an edit
    // here. The flag tells whether the design gives it a font of its own.
    for (const ControlDesign &design : kMixerDesign.controls)
        QTest::newRow(qPrintable(ToQString(design.name))) << ToQString(design.name) << design.font.has_value();
}

void tst_Design::fonts()
{
    QFETCH(QString, name);
    QFETCH(bool, captionFont);
    QWidget *widget = window.control(name);
    // Without a font in the design, the control must keep the one the application uses for its
    // class.
    if (!captionFont) {
        QCOMPARE(widget->font(), QApplication::font(widget));
        return;
    }
    // QFontInfo tells the font really found on the machine, whereas widget->font() tells only what
    // was asked for. The family may therefore be one of several substitutes.
    const QFontInfo used(widget->font());
    const QStringList faces{QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                            QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("Arial")};
    QVERIFY2(faces.contains(used.family()), qPrintable(used.family()));
    QVERIFY(used.bold());
    QCOMPARE(widget->font().pointSizeF(), 9.75);
    QCOMPARE(used.pixelSize(), 13); // 9.75 points at 96 dpi
}

void tst_Design::captionsFit_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("lblRed") << "lblRed" << ToQString(kRedPrefix);
    QTest::newRow("lblGreen") << "lblGreen" << ToQString(kGreenPrefix);
    QTest::newRow("lblBlue") << "lblBlue" << ToQString(kBluePrefix);
}

// Every caption a label can show, drawn in the font actually in use, stays inside the label.
void tst_Design::captionsFit()
{
    QFETCH(QString, name);
    QFETCH(QString, prefix);
    auto *label = window.control<QLabel>(name);
    const QFontMetrics metrics(label->font());
    QCOMPARE_LE(metrics.height(), label->contentsRect().height());
    // The whole range is tried because digits may differ in width, so the highest number need not
    // make the widest caption.
    for (int value = 0; value <= 255; ++value) {
        const QString caption = prefix + QString::number(value);
        QVERIFY2(metrics.boundingRect(caption).width() <= label->contentsRect().width(), qPrintable(caption));
    }
}

void tst_Design::tabOrderAndFocus()
{
    // focusWidget() is null while no window of the application is active, and the walk below uses
    // it unchecked.
    window.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.form.get()));
    // The first bar stands at the end again, so the walk also proves that Tab wraps round: six
    // names, five key presses.
    const QStringList expected{QStringLiteral("HScroll1"), QStringLiteral("HScroll2"), QStringLiteral("HScroll3"),
                               QStringLiteral("cmdExit"),  QStringLiteral("txtColor"), QStringLiteral("HScroll1")};
    // The first name is taken before a key is pressed, which also checks where the focus is on
    // opening.
    QStringList walked{QApplication::focusWidget()->objectName()};
    for (int step = 1; step < expected.size(); ++step) {
        // Each press goes to whatever has the focus at that moment, so a control that swallows Tab
        // shows up as a repeated name.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(walked, expected);

    QStringList back{QApplication::focusWidget()->objectName()};
    for (int step = 1; step < expected.size(); ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        // The backward walk starts on HScroll1, where the forward one ended. Prepending turns its
        // order round, so both walks are compared with the same list.
        back.prepend(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(back, expected);
}

void tst_Design::focusedBarShowsIt()
{
    window.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.form.get()));
    auto *red = window.control<QScrollBar>(QStringLiteral("HScroll1"));
    QVERIFY(red->hasFocus());
    // The bar is pictured before and after the focus moves away and its value is not touched in
    // between, so the pictures must differ by the focus alone. Keyboard users depend on that
    // difference.
    const QImage focused = red->grab().toImage();
    window.control(QStringLiteral("HScroll2"))->setFocus();
    QVERIFY(!red->hasFocus());
    QVERIFY2(focused != red->grab().toImage(), "HScroll1 looks the same with the focus as without it");
}

void tst_Design::accessibility_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("spoken");

    // The bars have no text, so their spoken name is the colour they set. The button is spoken
    // without its ampersand, and a label by the caption it shows.
    QTest::newRow("HScroll1") << "HScroll1" << QAccessible::ScrollBar << "Red";
    QTest::newRow("HScroll2") << "HScroll2" << QAccessible::ScrollBar << "Green";
    QTest::newRow("HScroll3") << "HScroll3" << QAccessible::ScrollBar << "Blue";
    QTest::newRow("txtColor") << "txtColor" << QAccessible::EditableText << "Mixed color";
    QTest::newRow("cmdExit") << "cmdExit" << QAccessible::Button << "Exit";
    QTest::newRow("lblRed") << "lblRed" << QAccessible::StaticText << "Red: 0";
    QTest::newRow("lblGreen") << "lblGreen" << QAccessible::StaticText << "Green: 0";
    QTest::newRow("lblBlue") << "lblBlue" << QAccessible::StaticText << "Blue: 0";
}

void tst_Design::accessibility()
{
    QFETCH(QString, name);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, spoken);
    // Qt keeps and owns the interface, so it is not deleted here. It is null for an object that
    // has none.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(window.control(name));
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), role);
    QCOMPARE(accessible->text(QAccessible::Name), spoken);
}

void tst_Design::systemColors_data()
{
    // The column's type must match the one in QFETCH, and the u suffix of the values keeps them
    // unsigned.
    QTest::addColumn<uint>("value");
    QTest::addColumn<QColor>("color");

    // Red is the lowest byte here but the third in Qt's QRgb, so a value passed on to QColor
    // unconverted would swap red and blue; the half green row could not show that.
    QTest::newRow("plain red is the low byte") << 0x000000FFu << QColor(255, 0, 0);
    QTest::newRow("plain half green") << 0x00008000u << QColor(0, 128, 0);
    QTest::newRow("plain blue is the third byte") << 0x00FF0000u << QColor(0, 0, 255);
    QTest::newRow("system 8, window text") << 0x80000008u << MixerWindow::kWindowText;
    QTest::newRow("system 18, button text") << 0x80000012u << MixerWindow::kButtonText;
    // The index 0xFE, 254, has no colour behind it; the result must still be a valid colour,
    // black.
    QTest::newRow("unknown system index gives black") << 0x800000FEu << QColor(Qt::black);
}

void tst_Design::systemColors()
{
    QFETCH(uint, value);
    QFETCH(QColor, color);
    QCOMPARE(ToQColor(value), color);
}

// Makes the QApplication that the palette and the widgets need, then runs the slots in the order
// of their declaration.
QTEST_MAIN(tst_Design)
#include "tst_design.moc"
