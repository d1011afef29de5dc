// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT
#include "accessibility.h"

#include "color.h"
#include "textbox.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QTextBoundaryFinder>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace {

// A stretch of the text: where it starts and where it ends.
using Span = std::pair<int, int>;

// Boundaries this close to the end of a stretch cut from the text may differ from those of the
// whole text, which goes on beyond it.
constexpr int kEdge = 8;

// The item (a character, a word or the blanks between words, a sentence) that holds the offset,
// as Qt's own default finds it, but read from a stretch of the text around the offset that
// doubles until the item lies well inside it: a long text costs no more than the item.
Span ItemAt(const QString &text, int offset, QTextBoundaryFinder::BoundaryType type)
{
    constexpr auto kItemEdge = QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem;
    const int length = int(text.size());
    for (int reach = 64;; reach *= 2) {
        const int from = std::max(0, offset - reach);
        const int to = std::min(length, offset + reach);
        QTextBoundaryFinder finder(type, text.constData() + from, to - from);
        finder.setPosition(offset - from);
        while (!(finder.isAtBoundary() && (finder.boundaryReasons() & kItemEdge)) && finder.toPreviousBoundary() > 0) {
        }
        const int start = std::max(0, int(finder.position()));
        while (finder.toNextBoundary() >= 0 && !(finder.boundaryReasons() & kItemEdge)) { }
        const int end = finder.position() < 0 ? to - from : int(finder.position());
        const bool startKnown = from == 0 || start >= kEdge;
        const bool endKnown = to == length || end <= to - from - kEdge;
        if ((startKnown && endKnown) || (from == 0 && to == length))
            return {from + start, from + end};
    }
}

// The screen reader's view of a TextBox.
class TextBoxInterface : public QAccessibleWidget,
                         public QAccessibleTextInterface,
                         public QAccessibleEditableTextInterface
{
public:
    explicit TextBoxInterface(TextBox *box)
        : QAccessibleWidget(box, QAccessible::EditableText)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return box()->text();
        return QAccessibleWidget::text(kind);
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
        const QRect drawn = box()->characterRect(offset);
        return drawn.isNull() ? QRect() : QRect(box()->mapToGlobal(drawn.topLeft()), drawn.size());
    }

    int offsetAtPoint(const QPoint &point) const override { return box()->characterAt(box()->mapFromGlobal(point)); }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override
    {
        return item(offset, boundaryType, startOffset, endOffset);
    }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                             int *endOffset) const override
    {
        // The item before the one that holds the offset; at the end, the last one.
        int start = offset;
        int end = offset;
        if (offset != characterCount())
            item(offset, boundaryType, &start, &end);
        if (start <= 0 || boundaryType == QAccessible::LineBoundary)
            return none(startOffset, endOffset);
        return item(start - 1, boundaryType, startOffset, endOffset);
    }

    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                            int *endOffset) const override
    {
        // The item after the one that holds the offset.
        int start = 0;
        int end = 0;
        item(offset, boundaryType, &start, &end);
        if (end <= 0 || end >= characterCount() || boundaryType == QAccessible::LineBoundary)
            return none(startOffset, endOffset);
        return item(end, boundaryType, startOffset, endOffset);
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
    TextBox *box() const { return static_cast<TextBox *>(widget()); }

    static QString none(int *startOffset, int *endOffset)
    {
        *startOffset = *endOffset = -1;
        return {};
    }

    // The item of that kind at the offset. The box has one line, so the line is the whole text.
    QString item(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset, int *endOffset) const
    {
        const QString whole = box()->text();
        if (whole.isEmpty() || offset < 0 || offset > whole.size())
            return none(startOffset, endOffset);
        if (boundaryType == QAccessible::LineBoundary || boundaryType == QAccessible::ParagraphBoundary
            || boundaryType == QAccessible::NoBoundary) {
            *startOffset = 0;
            *endOffset = int(whole.size());
            return whole;
        }
        if (offset == whole.size()) {
            *startOffset = *endOffset = offset;
            return {};
        }
        const QTextBoundaryFinder::BoundaryType type =
            boundaryType == QAccessible::WordBoundary       ? QTextBoundaryFinder::Word
            : boundaryType == QAccessible::SentenceBoundary ? QTextBoundaryFinder::Sentence
                                                            : QTextBoundaryFinder::Grapheme;
        const auto [start, end] = ItemAt(whole, offset, type);
        *startOffset = start;
        *endOffset = end;
        return whole.mid(start, end - start);
    }
};

QAccessibleInterface *TextBoxFactory(const QString &className, QObject *object)
{
    auto *box = qobject_cast<TextBox *>(object);
    if (box && className == QLatin1StringView(TextBox::staticMetaObject.className()))
        return new TextBoxInterface(box);
    return nullptr;
}

// The window as Qt shows it to a screen reader, a plain widget's: a filler (Client), which a
// screen reader names by its title alone. Qt's bridge passes on the activation of an object only
// while the object is a window (Window), which a screen reader would call a frame, word for word:
// so the window is one only for as long as it tells of its activation.
class WindowInterface : public QAccessibleWidget
{
public:
    explicit WindowInterface(QWidget *window)
        : QAccessibleWidget(window)
    {
    }

    QAccessible::Role role() const override { return activating_ ? QAccessible::Window : QAccessibleWidget::role(); }

    // What Qt's bridge sends when a window becomes active: the window's activation with its title.
    void announceActivation()
    {
        QAccessible::State activated;
        activated.active = true;
        QAccessibleStateChangeEvent activation(this, activated);
        activating_ = true;
        QAccessible::updateAccessibility(&activation);
        activating_ = false;
    }

private:
    bool activating_ = false;
};

QAccessibleInterface *WindowFactory(const QString &className, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (widget && widget->isWindow() && className == QLatin1StringView(QWidget::staticMetaObject.className()))
        return new WindowInterface(widget);
    return nullptr;
}

// Announces the window that is already active when Qt's bridge comes up, as Qt announces an
// activation: the window, then its focused control. A window that becomes active later, Qt
// announces itself.
class LateAnnouncer : public QObject, public QAccessible::ActivationObserver
{
public:
    explicit LateAnnouncer(QWidget &window)
        : QObject(&window)
        , window_(window)
    {
        QAccessible::installActivationObserver(this);
    }
    ~LateAnnouncer() override { QAccessible::removeActivationObserver(this); }
    Q_DISABLE_COPY_MOVE(LateAnnouncer)

    void accessibilityActiveChanged(bool active) override
    {
        // Qt tells of the change before it makes the bridge's adaptor, which sends the events:
        // they go out from the event loop, once it is there.
        if (active && window_.isActiveWindow())
            QMetaObject::invokeMethod(this, &LateAnnouncer::announce, Qt::QueuedConnection);
    }

private:
    void announce()
    {
        if (!window_.isActiveWindow())
            return;
        if (auto *window = dynamic_cast<WindowInterface *>(QAccessible::queryAccessibleInterface(&window_)))
            window->announceActivation();
        if (QWidget *focus = window_.focusWidget()) {
            QAccessibleEvent focused(focus, QAccessible::Focus);
            QAccessible::updateAccessibility(&focused);
        }
    }

    QWidget &window_;
};

} // namespace

void ServeScreenReaders(QWidget &window)
{
    // Once for the program, however many windows it makes.
    for (const QAccessible::InterfaceFactory factory : {WindowFactory, TextBoxFactory}) {
        QAccessible::removeFactory(factory);
        QAccessible::installFactory(factory);
    }
    // An object Qt made for the window before is kept, and a late screen reader would hear
    // nothing of the window: say so now rather than never.
    if (!dynamic_cast<WindowInterface *>(QAccessible::queryAccessibleInterface(&window)))
        qWarning("color-configure: Qt made the window's object for screen readers before this program's was "
                 "installed; a screen reader that starts later will not hear of the window");
    new LateAnnouncer(window);
}

QString ColorDescription(const QColor &color)
{
    return QString::fromStdString(ColorDescription(color.red(), color.green(), color.blue()));
}
