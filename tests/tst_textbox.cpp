// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "textbox.h"

#include <QApplication>
#include <QKeyCombination>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>
#include <cstdlib>

// The swatch's text box beside a plain QLineEdit given the same text and the same keys: it looks
// the same, pixel for pixel, and a click lands on the same character, whether the text fits or
// scrolls.
class tst_TextBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void asQLineEdit_data();
    void asQLineEdit();
    void caretBlinks();
};

namespace {

QString Repeated(const QString &piece, int length)
{
    QString text;
    while (text.size() < length)
        text += piece;
    return text.left(length);
}

} // namespace

void tst_TextBox::initTestCase()
{
    // A caret that does not blink, so that both boxes show it whenever they are painted.
    QApplication::setCursorFlashTime(0);
}

void tst_TextBox::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void tst_TextBox::asQLineEdit_data()
{
    using Keys = QList<QKeyCombination>;
    QTest::addColumn<QString>("text");
    QTest::addColumn<Keys>("keys");
    QTest::addColumn<bool>("focused");

    const QString text = Repeated(QStringLiteral("Color Configure mixes 0123456789 "), 3000);
    const QString rightToLeft = Repeated(QStringLiteral(u"\u05E6\u05D1\u05E2 \u05D0\u05D3\u05D5\u05DD "), 2000);
    const Keys left60(60, QKeyCombination(Qt::Key_Left));
    const Keys shiftLeft40(40, QKeyCombination(Qt::ShiftModifier, Qt::Key_Left));
    QTest::newRow("empty") << QString() << Keys{} << true;
    QTest::newRow("short, caret at the end") << QStringLiteral("not a colour") << Keys{} << true;
    QTest::newRow("short, a word selected by keys")
        << QStringLiteral("not a colour") << Keys{Qt::ShiftModifier | Qt::ControlModifier | Qt::Key_Left} << true;
    QTest::newRow("short, without the focus") << QStringLiteral("not a colour") << Keys{} << false;
    QTest::newRow("short, accents stacked above the line")
        << QStringLiteral(u"A\u030A\u0301\u0302 e\u0301\u0302\u0303") << Keys{} << true;
    QTest::newRow("long, caret at the end") << text << Keys{} << true;
    QTest::newRow("long, Home") << text << Keys{Qt::Key_Home} << true;
    QTest::newRow("long, End after Home") << text << Keys{Qt::Key_Home, Qt::Key_End} << true;
    QTest::newRow("long, 60 characters back from the end") << text << left60 << true;
    QTest::newRow("long, 60 characters back from the end, without the focus") << text << left60 << false;
    QTest::newRow("long, selection over the left edge") << text << left60 + shiftLeft40 << true;
    QTest::newRow("long, all selected") << text << Keys{Qt::ControlModifier | Qt::Key_A} << true;
    QTest::newRow("long, right to left") << rightToLeft << Keys{Qt::Key_Home} << true;
    // The line is centred by the ink of the whole text, not of the part that shows.
    QTest::newRow("long, accents stacked at the start, caret at the end")
        << QStringLiteral(u"A\u030A\u0301\u0302 ") + text << Keys{} << true;
}

void tst_TextBox::asQLineEdit()
{
    QFETCH(QString, text);
    QFETCH(QList<QKeyCombination>, keys);
    QFETCH(bool, focused);

    QWidget window;
    QLineEdit reference(text, &window);
    TextBox box(text, &window);
    reference.setGeometry(0, 0, 297, 33);
    box.setGeometry(0, 40, 297, 33);
    QLineEdit elsewhere(&window); // holds the focus where neither box has it
    elsewhere.setGeometry(0, 80, 297, 33);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    elsewhere.setFocus();

    // QLineEdit scrolls by where it last drew its line, so both are painted after every key.
    std::array<QImage, 2> pictures;
    const std::array<QLineEdit *, 2> boxes{&reference, &box};
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        QLineEdit *edit = boxes[i];
        if (focused) {
            edit->setFocus();
            QTRY_VERIFY(edit->hasFocus());
        }
        edit->repaint();
        for (const QKeyCombination key : keys) {
            QTest::keyClick(edit, key.key(), key.keyboardModifiers());
            edit->repaint();
        }
        pictures[i] = edit->grab().toImage();
    }
    QCOMPARE(box.cursorPosition(), reference.cursorPosition());
    QCOMPARE(box.hasFocus(), focused);
    QCOMPARE(pictures[1], pictures[0]);

    // What a screen reader is told of the character (with its marks) at the caret, or before it
    // at the end:
    // drawn where QLineEdit has its caret, one edge of it on the caret, and found at its middle.
    if (!text.isEmpty()) {
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
        characters.setPosition(std::min(box.cursorPosition() + 1, int(text.size())));
        const int at = int(characters.toPreviousBoundary());
        const QRect character = box.characterRect(at);
        const int caretX = reference.inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        const int nearestEdge = std::min(std::abs(character.left() - caretX), std::abs(character.right() + 1 - caretX));
        // The input method's caret rectangle is wider than the caret; its middle is a pixel or
        // two off the caret's.
        QVERIFY2(nearestEdge <= 2 && character.width() > 0,
                 qPrintable(QStringLiteral("character %1 drawn from %2 to %3, the caret at %4")
                                .arg(at)
                                .arg(character.left())
                                .arg(character.right())
                                .arg(caretX)));
        QCOMPARE(box.characterAt(character.center()), at);
    }

    for (QLineEdit *edit : boxes)
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(150, 16));
    QCOMPARE(box.cursorPosition(), reference.cursorPosition());
}

// The box blinks its caret itself, off and on again, with the text scrolled.
void tst_TextBox::caretBlinks()
{
    QApplication::setCursorFlashTime(200);
    const auto steady = qScopeGuard([] { QApplication::setCursorFlashTime(0); });
    QWidget window;
    TextBox box(Repeated(QStringLiteral("Color Configure mixes 0123456789 "), 3000), &window);
    box.setGeometry(0, 0, 297, 33);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    box.setFocus();
    const QImage on = box.grab().toImage();
    QTRY_VERIFY(box.grab().toImage() != on);
    QTRY_COMPARE(box.grab().toImage(), on);
}

QTEST_MAIN(tst_TextBox)
#include "tst_textbox.moc"
