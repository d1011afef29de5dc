// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "input.h"

#include "session.h"
#include "xcbreply.h"

#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <cstdlib>

#include <xcb/xtest.h>

namespace e2e {

// Plays the user at the X server and waits for what follows from it. Mouse and key gestures are
// built from single XTest events that pass through fakeInput, which flushes each one so that it
// leaves at once. Messages to a window or to the window manager are sent as X events instead. The
// waits for pings and for the keyboard share one event queue, which readEvents empties into the
// session's fields. The clipboard is offered by an xclip process, and its progress is judged by
// who owns the selection.
void XInput::fakeInput(uint8_t type, uint8_t detail, QPoint at)
{
    xcb_test_fake_input(connection_, type, detail, XCB_CURRENT_TIME, root_, int16_t(at.x()), int16_t(at.y()), 0);
    xcb_flush(connection_);
}

void XInput::moveMouse(QPoint screenPoint)
{
    fakeInput(XCB_MOTION_NOTIFY, 0, screenPoint);
}

void XInput::pressButton(int button)
{
    fakeInput(XCB_BUTTON_PRESS, uint8_t(button));
}

void XInput::releaseButton(int button)
{
    fakeInput(XCB_BUTTON_RELEASE, uint8_t(button));
}

void XInput::click(QPoint screenPoint, int button)
{
    moveMouse(screenPoint);
    pressButton(button);
    releaseButton(button);
}

int XInput::clickUntil(QPoint screenPoint, const std::function<bool()> &done, int timeoutMs)
{
    return repeatUntil([&] { click(screenPoint); }, done, timeoutMs);
}

int XInput::dragUntil(QPoint from, QPoint to, const std::function<bool()> &done, int timeoutMs)
{
    return repeatUntil([&] { drag(from, to); }, done, timeoutMs);
}

// Repeats the gesture until done holds and returns how many it took, negated when time runs out.
// If done turns true 1.4 s after the first gesture, a second has been made at about 1 s and the
// result is 2; had it stayed false until a timeout at 1.5 s, it would be -2. The count starts
// again after each gesture returns, so a slow drag is not followed at once by another.
int XInput::repeatUntil(const std::function<void()> &gesture, const std::function<bool()> &done, int timeoutMs)
{
    constexpr int kAgainMs = 1000;
    QElapsedTimer sinceGesture;
    int gestures = 0;
    const bool held = QTest::qWaitFor(
        [&] {
            // Not asked before the first gesture, so a condition that already holds still gets
            // one.
            if (gestures > 0 && done())
                return true;
            if (gestures == 0 || sinceGesture.hasExpired(kAgainMs)) {
                gesture();
                sinceGesture.start();
                ++gestures;
            }
            return false;
        },
        timeoutMs);
    return held ? gestures : -gestures;
}

bool XInput::drag(QPoint from, QPoint to, int button)
{
    // A window manager tells a drag from a click by how far and how long the pointer moves
    // while the button is down; a burst of motion at one instant reads as a click.
    constexpr int kSteps = 20;
    moveMouse(from);
    pressButton(button);
    // Multiplying before dividing spreads the way evenly and ends exactly on the target: from x
    // 100 to 300 the steps are 110, 120 and so on to 300, over at least 100 ms.
    for (int step = 1; step <= kSteps; ++step) {
        QTest::qWait(5);
        moveMouse(from + (to - from) * step / kSteps);
    }
    // Another client's grab, the one a press gives whoever takes it, makes the test's own fail;
    // one that succeeds held nothing and is let go at once.
    const auto grab = Owned(
        xcb_grab_pointer_reply(connection_,
                               xcb_grab_pointer(connection_, 0, root_, XCB_EVENT_MASK_NO_EVENT, XCB_GRAB_MODE_ASYNC,
                                                XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
                               nullptr));
    const bool held = grab && grab->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
    if (grab && grab->status == XCB_GRAB_STATUS_SUCCESS)
        xcb_ungrab_pointer(connection_, XCB_CURRENT_TIME);
    // Only after the grab was tried: the grab that a press gives ends when the button is released.
    releaseButton(button);
    return held;
}

// Searches the first keysym of each keycode, the one typed without Shift, so XK_x is found but
// XK_X is not on a usual layout. With min_keycode 8 and 7 keysyms per keycode, a match at index
// 210 is code 30, hence keycode 38. Returns 0 when nothing matches or no mapping comes.
xcb_keycode_t XInput::keycode(quint32 keysym) const
{
    const xcb_setup_t *setup = xcb_get_setup(connection_);
    const auto count = uint8_t(setup->max_keycode - setup->min_keycode + 1);
    const auto mapping = Owned(xcb_get_keyboard_mapping_reply(
        connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, count), nullptr));
    if (!mapping)
        return 0;
    const xcb_keysym_t *keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    for (int code = 0; code < count; ++code) {
        if (keysyms[code * mapping->keysyms_per_keycode] == keysym)
            return xcb_keycode_t(setup->min_keycode + code);
    }
    return 0;
}

// Modifiers go down in the order given and come up in reverse around the key, so Alt+X is Alt
// down, X down, X up, Alt up.
void XInput::tapKey(quint32 keysym, const QList<quint32> &modifiers)
{
    for (quint32 modifier : modifiers)
        fakeInput(XCB_KEY_PRESS, keycode(modifier));
    fakeInput(XCB_KEY_PRESS, keycode(keysym));
    fakeInput(XCB_KEY_RELEASE, keycode(keysym));
    for (auto modifier = modifiers.crbegin(); modifier != modifiers.crend(); ++modifier)
        fakeInput(XCB_KEY_RELEASE, keycode(*modifier));
}

void XInput::sendToWindowManager(xcb_window_t window, const char *message, const QList<quint32> &data)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(message);
    // The event carries five values; further ones are dropped, and those not given stay 0 from the
    // initialization.
    for (qsizetype i = 0; i < std::min<qsizetype>(data.size(), 5); ++i)
        event.data.data32[i] = data[i];
    xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(connection_);
}

bool Session::waitForInputHandled(int timeoutMs)
{
    // The answer goes to the root window, for whoever listens to its own changes.
    if (pings_ == 0) {
        const quint32 listen = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &listen);
    }
    // Each ping has its own number, so a late answer to an earlier one does not end this wait:
    // with ping 3 out, an answer to 2 leaves 2 >= 3 false.
    const quint32 ping = ++pings_;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window_;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("_NET_WM_PING");
    event.data.data32[1] = ping; // where the time would be: it comes back as it went
    event.data.data32[2] = window_;
    xcb_send_event(connection_, 0, window_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    xcb_flush(connection_);
    const bool inTime = QTest::qWaitFor(
        [&] {
            readEvents();
            return pingsAnswered_ >= ping;
        },
        timeoutMs);
    return inTime || fail(QStringLiteral("the program did not answer a ping within %1 ms").arg(timeoutMs));
}

// A grab that an earlier readEvents saw still counts, unless an event since then has ended it.
bool Session::waitForKeyboardTaken()
{
    return QTest::qWaitFor(
               [this] {
                   readEvents();
                   return keyboardTaken_;
               },
               kPatienceMs)
           || fail(QStringLiteral("the program's window keeps the keyboard"));
}

void Session::readEvents()
{
    const xcb_atom_t protocols = atom("WM_PROTOCOLS");
    const xcb_atom_t netWmPing = atom("_NET_WM_PING");
    while (auto *received = xcb_poll_for_event(connection_)) {
        // The top bit marks events sent by another client, as ping answers are: 161 & 0x7f gives
        // 33, XCB_CLIENT_MESSAGE.
        switch (received->response_type & 0x7f) {
        case XCB_CLIENT_MESSAGE: {
            const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(received);
            if (message->type == protocols && message->data.data32[0] == netWmPing)
                pingsAnswered_ = std::max(pingsAnswered_, message->data.data32[1]);
            break;
        }
        // A grab of the keyboard takes the focus from the window for as long as it lasts.
        case XCB_FOCUS_OUT:
        case XCB_FOCUS_IN: {
            // FocusOut and FocusIn share one layout. A grab that moves the focus into the window
            // counts as not taken, and ordinary focus changes leave the flag alone.
            const auto *focus = reinterpret_cast<const xcb_focus_in_event_t *>(received);
            if (focus->event == window_ && focus->mode == XCB_NOTIFY_MODE_GRAB)
                keyboardTaken_ = (received->response_type & 0x7f) == XCB_FOCUS_OUT;
            else if (focus->event == window_ && focus->mode == XCB_NOTIFY_MODE_UNGRAB)
                keyboardTaken_ = false;
            break;
        }
        }
        std::free(received);
    }
}

// XCB_NONE stands both for no owner and for a failed query.
xcb_window_t Session::clipboardOwner() const
{
    const auto owner = Owned(
        xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, atom("CLIPBOARD")), nullptr));
    return owner ? owner->owner : xcb_window_t(XCB_NONE);
}

bool Session::offerClipboard(const QByteArray &text)
{
    // The owner of the last text lets go first: a new client may get its window's id again.
    if (clipboard_) {
        const xcb_window_t last = clipboardOwner();
        clipboard_.reset();
        if (!QTest::qWaitFor([&] { return clipboardOwner() != last; }, kPatienceMs))
            return fail(QStringLiteral("xclip did not let go of the clipboard"));
    }
    // Someone else may own the clipboard by now, so the wait below looks for a change of owner,
    // not just for one.
    const xcb_window_t before = clipboardOwner();
    clipboard_ = Service::started(QStringLiteral("xclip"), QStringLiteral("xclip"),
                                  {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                   QStringLiteral("-target"), QStringLiteral("UTF8_STRING")},
                                  environment());
    clipboard_->process().write(text);
    // xclip reads to the end of its input, which comes only when this channel closes.
    clipboard_->process().closeWriteChannel();
    // It owns the selection once it has read all of the text.
    const bool owning = QTest::qWaitFor(
        [&] {
            const xcb_window_t owner = clipboardOwner();
            return owner != XCB_NONE && owner != before;
        },
        kPatienceMs);
    return owning
           || fail(QStringLiteral("xclip did not take the clipboard: ")
                   + QString::fromLocal8Bit(clipboard_->process().readAllStandardError()));
}

} // namespace e2e
