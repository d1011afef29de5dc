// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT
#include "keys.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace {

// One filter serves one control and is its child, so it is deleted along with it.
class ShiftF10ContextMenu : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // The modifiers must be exactly Shift; Ctrl+Shift+F10 goes on to the control.
        if (key->key() != Qt::Key_F10 || key->modifiers() != Qt::ShiftModifier)
            return false;
        // Where Qt opens the menu for the Menu key: at the caret, or the control's corner.
        auto *control = static_cast<QWidget *>(watched);
        const QPoint at = control->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, control->mapToGlobal(at), key->modifiers());
        // sendEvent returns only after the event is handled, so it can live on the stack. The key
        // press is then swallowed, whether or not a menu opened.
        QCoreApplication::sendEvent(control, &menu);
        return true;
    }
};

} // namespace

// Reads the key from the button's text, so call it once the text is set; a later change of text
// does not move the shortcut. "E&xit" has Alt+X and gains Alt+Shift+X, while a text without a
// mnemonic gains nothing.
void AcceptShiftedAccessKey(QAbstractButton &button)
{
    const QKeySequence access = QKeySequence::mnemonic(button.text());
    if (access.isEmpty())
        return;
    const QKeyCombination key = access[0];
    auto *shifted =
        new QShortcut(QKeySequence(QKeyCombination(key.keyboardModifiers() | Qt::ShiftModifier, key.key())), &button);
    QObject::connect(shifted, &QShortcut::activated, &button, &QAbstractButton::animateClick);
}

void OpenContextMenuOnShiftF10(QWidget &control)
{
    control.installEventFilter(new ShiftF10ContextMenu(&control));
}
