// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT
#include "accessibility.h"

#include "color.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetrics>
#include <QLineEdit>

namespace {

constexpr char kDescribesBackground[] = "describesBackground";

// Qt's own interface for a line edit is not public, so this one gives the text and editing a
// screen reader needs, and a description of its own.
class BackgroundDescribingEdit : public QAccessibleWidget,
                                 public QAccessibleTextInterface,
                                 public QAccessibleEditableTextInterface
{
public:
    explicit BackgroundDescribingEdit(QLineEdit *box)
        : QAccessibleWidget(box, QAccessible::EditableText)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Description:
            return ColorDescription(box()->palette().color(box()->backgroundRole()));
        case QAccessible::Value:
            return box()->text();
        default:
            return QAccessibleWidget::text(kind);
        }
    }

    void setText(QAccessible::Text kind, const QString &text) override
    {
        if (kind == QAccessible::Value)
            box()->setText(text);
        else
            QAccessibleWidget::setText(kind, text);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = !box()->isReadOnly();
        state.readOnly = box()->isReadOnly();
        state.selectableText = true;
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex == 0 && box()->hasSelectedText()) {
            *startOffset = box()->selectionStart();
            *endOffset = box()->selectionEnd();
        }
    }

    int selectionCount() const override { return box()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int) override { box()->deselect(); }

    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0)
            box()->setSelection(startOffset, endOffset - startOffset);
    }

    int cursorPosition() const override { return box()->cursorPosition(); }
    void setCursorPosition(int position) override { box()->setCursorPosition(position); }

    QString text(int startOffset, int endOffset) const override
    {
        return box()->text().mid(startOffset, endOffset - startOffset);
    }

    int characterCount() const override { return int(box()->text().size()); }

    QRect characterRect(int offset) const override
    {
        const QString text = box()->text();
        if (offset < 0 || offset >= text.size())
            return {};
        const QFontMetrics metrics(box()->font());
        const int left = textOrigin() + metrics.horizontalAdvance(text.left(offset));
        const QRect caret = box()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const QRect character(left, caret.top(), metrics.horizontalAdvance(text.at(offset)), caret.height());
        return {box()->mapToGlobal(character.topLeft()), character.size()};
    }

    int offsetAtPoint(const QPoint &point) const override
    {
        const QString text = box()->text();
        const QFontMetrics metrics(box()->font());
        const int x = box()->mapFromGlobal(point).x();
        int right = textOrigin();
        for (int offset = 0; offset < text.size(); ++offset) {
            right += metrics.horizontalAdvance(text.at(offset));
            if (x < right)
                return x < textOrigin() ? -1 : offset;
        }
        return -1;
    }

    void scrollToSubstring(int startIndex, int endIndex) override
    {
        box()->setCursorPosition(endIndex);
        box()->setCursorPosition(startIndex);
    }

    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    void deleteText(int startOffset, int endOffset) override { replaceText(startOffset, endOffset, {}); }
    void insertText(int offset, const QString &text) override { replaceText(offset, offset, text); }

    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        box()->setText(box()->text().replace(startOffset, endOffset - startOffset, text));
        box()->setCursorPosition(startOffset + int(text.size()));
    }

private:
    QLineEdit *box() const { return static_cast<QLineEdit *>(widget()); }

    // Where the first character starts, in the box's coordinates, however far the text has
    // scrolled: the caret's place less the width of the text before it.
    int textOrigin() const
    {
        const QRect caret = box()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const QString before = box()->text().left(box()->cursorPosition());
        return caret.center().x() - QFontMetrics(box()->font()).horizontalAdvance(before);
    }
};

QAccessibleInterface *BackgroundDescribingFactory(const QString &, QObject *object)
{
    auto *box = qobject_cast<QLineEdit *>(object);
    if (box && box->property(kDescribesBackground).toBool())
        return new BackgroundDescribingEdit(box);
    return nullptr;
}

// Screen readers keep what they have read; a new background tells them the description changed.
class DescriptionNotifier : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::PaletteChange && QAccessible::isActive()) {
            QAccessibleEvent changed(watched, QAccessible::DescriptionChanged);
            QAccessible::updateAccessibility(&changed);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void DescribeBackground(QLineEdit &box)
{
    QAccessible::installFactory(BackgroundDescribingFactory);
    box.setProperty(kDescribesBackground, true);
    box.installEventFilter(new DescriptionNotifier(&box));
}

QString ColorDescription(const QColor &color)
{
    return QString::fromStdString(ColorDescription(color.red(), color.green(), color.blue()));
}
