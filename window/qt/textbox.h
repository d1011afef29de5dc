// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QBasicTimer>
#include <QFont>
#include <QLineEdit>
#include <QRect>
#include <QString>
#include <QTextLayout>

// A single-line text box whose paint costs the same whatever it holds. QLineEdit of Qt 6.4
// measures the ink of its whole text and draws every glyph of its line on each paint, the
// caret's blinking and a new background colour included: most of a second for a pasted
// mebibyte. This one draws only the part that shows, laid out anew only when the text, the caret,
// the selection or the box's geometry changed, and blinks its caret itself, since QLineEdit
// finds the caret on the whole line at every blink. Its scroll offset and caret position are
// QLineEdit's own, reached through Qt's private API, because the mouse and the input method go
// by them; all else (editing, selection, undo, the clipboard, the context menu, what a screen
// reader reads) is QLineEdit's. The program must therefore run on the Qt it was built against,
// which its start-up makes sure of.
class TextBox : public QLineEdit
{
    Q_OBJECT

public:
    explicit TextBox(const QString &text, QWidget *parent = nullptr);

    // Where the character at the offset is drawn, in the box's coordinates, scrolled as the box
    // shows its text now, whether that part shows or not; empty outside the text. It costs a walk
    // along the line up to the offset, not a layout.
    QRect characterRect(int offset) const;
    // The character drawn at the point, in the box's coordinates; -1 where none is.
    int characterAt(QPoint point) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    // What the shown part depends on; the text is implicitly shared, so comparing it is cheap
    // while it stays the same.
    struct State {
        QString text;
        int cursor = -1;
        int selectionStart = -1;
        int selectionEnd = -1;
        QRect contents;
        QFont font;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        Qt::Alignment alignment;
        bool operator==(const State &) const = default;
    };

    State current(const QRect &contents) const;
    // Where the line is drawn, as QLineEdit places it: the box's contents less the text margins.
    QRect lineArea() const;
    // Scrolls the line as QLineEdit does, so that the caret shows; what it draws depends on it.
    void followCaret(const State &state, int lineWidth) const;
    // Where the whole line starts, in the box's coordinates, and the top of its glyphs.
    QPointF lineOrigin(const State &state) const;
    void layOutShown(const State &state, int lineWidth);
    // Shows the caret and blinks it from now on, as QLineEdit does after a key.
    void restartBlinking();

    State laidOut;
    QTextLayout shown; // the shown part of the text, a few characters more on either side
    int shownFrom = 0; // where it starts in the whole text
    qreal shownX = 0;  // where it starts on the whole line
    qreal shownAscent = 0;
    // The ink of the whole text, measured for this text in this font.
    struct Ink {
        QString text;
        QFont font;
        int inkHeight = 0;
    };
    mutable Ink measured;
    QBasicTimer blinking;
    bool caretOn = true;
    QRect caret; // where it was drawn last
};
