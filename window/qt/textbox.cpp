// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "textbox.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSet>
#include <QStringView>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>
#include <QTextBoundaryFinder>
#include <QTimerEvent>
#include <QtWidgets/private/qlineedit_p.h>
#include <QtWidgets/private/qwidgetlinecontrol_p.h>

#include <algorithm>
#include <vector>

namespace {

// Characters laid out beyond either edge of the box, so that the glyphs at the edges are
// shaped with their neighbours as on the whole line.
constexpr int kContext = 8;

// QLineEdit's space between its contents' edges and the line, which Qt does not export.
constexpr int kHorizontalMargin = 2;
constexpr int kVerticalMargin = 1;

// The height of the text's ink, as QFontMetrics::boundingRect gives it for the whole text: that
// of its tallest character with its marks. Each distinct character (with its marks) is measured
// once, so a long text of few characters costs a walk through it, not a shaping of all of it.
int InkHeight(const QFontMetrics &metrics, const QString &text)
{
    QString distinct;
    std::vector<bool> seen(0x10000);
    QSet<QStringView> clusters;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    qsizetype from = 0;
    for (qsizetype to = characters.toNextBoundary(); to > 0; from = to, to = characters.toNextBoundary()) {
        const QStringView character = QStringView(text).sliced(from, to - from);
        if (character.size() == 1) {
            if (!seen[character.front().unicode()]) {
                seen[character.front().unicode()] = true;
                distinct += character;
            }
        } else if (!clusters.contains(character)) {
            clusters.insert(character);
            distinct += character;
        }
    }
    return metrics.boundingRect(distinct).height();
}

QLineEditPrivate &Private(QLineEdit &box)
{
    return *static_cast<QLineEditPrivate *>(QObjectPrivate::get(&box));
}

} // namespace

TextBox::TextBox(const QString &text, QWidget *parent)
    : QLineEdit(text, parent)
{
    connect(this, &QLineEdit::cursorPositionChanged, this, &TextBox::restartBlinking);
    connect(this, &QLineEdit::textChanged, this, &TextBox::restartBlinking);
}

void TextBox::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    Private(*this).control->setBlinkingCursorEnabled(false);
    restartBlinking();
}

void TextBox::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    blinking.stop();
    caretOn = true;
}

void TextBox::restartBlinking()
{
    caretOn = true;
    const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && !isReadOnly() && flashTime >= 2)
        blinking.start(flashTime / 2, this);
    else
        blinking.stop();
    update(caret);
}

void TextBox::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != blinking.timerId()) {
        QLineEdit::timerEvent(event);
        return;
    }
    caretOn = !caretOn;
    update(caret);
}

QRect TextBox::lineArea() const
{
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    return style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).marginsRemoved(textMargins());
}

TextBox::State TextBox::current(const QRect &contents) const
{
    const QLineEditPrivate &d = Private(const_cast<TextBox &>(*this));
    const QWidgetLineControl &control = *d.control;
    return {control.displayText(),
            control.cursor(),
            control.selectionStart(),
            control.selectionEnd(),
            contents,
            font(),
            control.layoutDirection(),
            Qt::Alignment(d.alignment)};
}

void TextBox::followCaret(const State &state, int lineWidth) const
{
    QLineEditPrivate &d = Private(const_cast<TextBox &>(*this));
    const QWidgetLineControl &control = *d.control;
    const QTextLine line = control.textLayout()->lineAt(0);

    // QLineEdit's own scrolling: the caret stays in the box, and a text longer than the box
    // leaves no room after its end.
    const int cix = qRound(control.cursorToX());
    const int widthUsed = qRound(line.naturalTextWidth()) + 1;
    if (widthUsed <= lineWidth) {
        const Qt::Alignment va = QStyle::visualAlignment(state.direction, state.alignment);
        switch (va & ~(Qt::AlignAbsolute | Qt::AlignVertical_Mask)) {
        case Qt::AlignRight:
            d.hscroll = widthUsed - lineWidth + 1;
            break;
        case Qt::AlignHCenter:
            d.hscroll = (widthUsed - lineWidth) / 2;
            break;
        default:
            d.hscroll = 0;
            break;
        }
    } else if (cix - d.hscroll >= lineWidth) {
        d.hscroll = cix - lineWidth + 1;
    } else if (cix - d.hscroll < 0 && d.hscroll < widthUsed) {
        d.hscroll = cix;
    } else if (widthUsed - d.hscroll < lineWidth) {
        d.hscroll = widthUsed - lineWidth + 1;
    } else {
        d.hscroll = std::max(0, d.hscroll);
    }
}

QPointF TextBox::lineOrigin(const State &state) const
{
    QLineEditPrivate &d = Private(const_cast<TextBox &>(*this));
    const QWidgetLineControl &control = *d.control;
    // QLineEdit centres the line by the taller of the font's height and the ink of its whole
    // text, measured again only when the text or the font changed, not on every paint.
    const QFontMetrics metrics = fontMetrics();
    if (control.text() != measured.text || font() != measured.font)
        measured = {control.text(), font(), InkHeight(metrics, control.text())};
    const int height = std::max(metrics.height(), measured.inkHeight);
    const QRect &contents = state.contents;
    switch (QStyle::visualAlignment(state.direction, state.alignment) & Qt::AlignVertical_Mask) {
    case Qt::AlignBottom:
        d.vscroll = contents.bottom() + 1 - height - kVerticalMargin;
        break;
    case Qt::AlignTop:
        d.vscroll = contents.y() + kVerticalMargin;
        break;
    default:
        d.vscroll = contents.y() + (contents.height() - height + 1) / 2;
        break;
    }
    return {qreal(contents.x() + kHorizontalMargin - d.hscroll),
            qreal(d.vscroll - (control.ascent() - metrics.ascent()))};
}

QRect TextBox::characterRect(int offset) const
{
    const QWidgetLineControl &control = *Private(const_cast<TextBox &>(*this)).control;
    if (offset < 0 || offset >= control.text().size())
        return {};
    const QRect contents = lineArea();
    const State state = current(contents);
    const bool drawn = state == laidOut;
    if (!drawn)
        followCaret(state, contents.width() - 2 * kHorizontalMargin);
    const QPointF origin = lineOrigin(state);
    const QTextLayout &whole = *control.textLayout();
    const QTextLine line = whole.lineAt(0);
    // A character of the part that shows is found on its short line, as long as it is the one
    // drawn and the character is not at an edge that the whole text goes on beyond; any other on
    // the whole line, which costs a walk up to it.
    const int inShown = offset - shownFrom;
    const int shownLength = int(shown.text().size());
    const int next = drawn && inShown >= 0 && inShown < shownLength ? shown.nextCursorPosition(inShown) : -1;
    const bool inside = next > 0 && (inShown > 0 || shownFrom == 0)
                        && (next < shownLength || shownFrom + shownLength == control.text().size());
    qreal from = 0;
    qreal to = 0;
    if (inside) {
        const QTextLine part = shown.lineAt(0);
        from = shownX + part.cursorToX(inShown);
        to = shownX + part.cursorToX(next);
    } else {
        from = line.cursorToX(offset);
        to = line.cursorToX(whole.nextCursorPosition(offset));
    }
    return QRectF(origin.x() + std::min(from, to), origin.y() + line.y(), std::abs(to - from), line.height())
        .toAlignedRect();
}

int TextBox::characterAt(QPoint point) const
{
    const QWidgetLineControl &control = *Private(const_cast<TextBox &>(*this)).control;
    const QRect contents = lineArea();
    if (!contents.contains(point))
        return -1;
    const State state = current(contents);
    const bool drawn = state == laidOut;
    if (!drawn)
        followCaret(state, contents.width() - 2 * kHorizontalMargin);
    const QPointF origin = lineOrigin(state);
    const QTextLine line = control.textLayout()->lineAt(0);
    const qreal x = point.x() - origin.x();
    const qreal y = point.y() - origin.y();
    if (x < 0 || x >= line.naturalTextWidth() || y < line.y() || y >= line.y() + line.height())
        return -1;
    // What shows lies on the short line of the shown part, when it is the one drawn.
    const int offset = drawn ? shownFrom + shown.lineAt(0).xToCursor(x - shownX, QTextLine::CursorOnCharacter)
                             : line.xToCursor(x, QTextLine::CursorOnCharacter);
    return offset < control.text().size() ? offset : -1;
}

void TextBox::layOutShown(const State &state, int lineWidth)
{
    QLineEditPrivate &d = Private(*this);
    const QWidgetLineControl &control = *d.control;
    const QTextLayout &whole = *control.textLayout();
    const QTextLine line = whole.lineAt(0);
    followCaret(state, lineWidth);

    int from = line.xToCursor(d.hscroll);
    int to = line.xToCursor(d.hscroll + lineWidth);
    if (from > to)
        std::swap(from, to);
    for (int i = 0; i < kContext; ++i) {
        from = whole.previousCursorPosition(from);
        to = whole.nextCursorPosition(to);
    }
    shownFrom = from;
    shown.setText(state.text.mid(from, to - from));
    shown.setFont(whole.font());
    shown.setTextOption(whole.textOption());
    shown.setCacheEnabled(true);
    shown.beginLayout();
    const QTextLine part = shown.createLine();
    shown.endLayout();
    shownX = line.cursorToX(from) - part.cursorToX(0);
    shownAscent = line.ascent() - part.ascent();
    laidOut = state;
}

// QLineEdit::paintEvent, drawing the shown part instead of the whole line.
void TextBox::paintEvent(QPaintEvent *event)
{
    QLineEditPrivate &d = Private(*this);
    QWidgetLineControl &control = *d.control;
    // What an input method is composing lives only in QLineEdit's own layout.
    if (control.composeMode()) {
        laidOut = {};
        QLineEdit::paintEvent(event);
        return;
    }

    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    const QRect contents = lineArea();
    painter.setClipRect(contents);

    const State state = current(contents);
    if (state != laidOut)
        layOutShown(state, contents.width() - 2 * kHorizontalMargin);
    const QPointF origin = lineOrigin(state);
    const QPointF at(origin.x() + shownX, origin.y() + shownAscent);
    const QPalette colors = palette();
    painter.setPen(colors.text().color());
    QList<QTextLayout::FormatRange> selections;
    const int length = int(shown.text().size());
    const int selectedFrom = std::clamp(state.selectionStart - shownFrom, 0, length);
    const int selectedTo = std::clamp(state.selectionEnd - shownFrom, 0, length);
    if (control.hasSelectedText() && selectedTo > selectedFrom) {
        QTextLayout::FormatRange selection;
        selection.start = selectedFrom;
        selection.length = selectedTo - selectedFrom;
        selection.format.setBackground(colors.brush(QPalette::Highlight));
        selection.format.setForeground(colors.brush(QPalette::HighlightedText));
        selections.append(selection);
    }
    shown.draw(&painter, at, selections, contents);

    const int cursorWidth = style()->pixelMetric(QStyle::PM_TextCursorWidth, &panel, this);
    control.setCursorWidth(cursorWidth);
    const QTextLine part = shown.lineAt(0);
    caret = QRectF(at.x() + part.cursorToX(state.cursor - shownFrom), at.y() + part.y(), cursorWidth, part.height())
                .toAlignedRect()
                .adjusted(-1, 0, 1, 1);
    if (d.cursorVisible && !control.isReadOnly() && control.inputMask().isEmpty() && caretOn)
        shown.drawCursor(&painter, at, state.cursor - shownFrom, cursorWidth);
}
