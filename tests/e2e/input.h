// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#pragma once

#include "services.h"
#include "xwindows.h"

#include <QList>
#include <QPoint>

#include <functional>

#include <xcb/xcb.h>

namespace e2e {

// Input to the session's X server through XTest, as a mouse and a keyboard give it, and
// messages to its window manager as pagers and taskbars send them.
class XInput : public XWindows
{
public:
    void moveMouse(QPoint screenPoint);
    void pressButton(int button = 1);
    void releaseButton(int button = 1);
    void click(QPoint screenPoint, int button = 1);
    // Clicks at the point, again each second, until the condition holds: for a window that
    // drops the clicks that come while it is still being set up. The clicks it took, or minus
    // as many when the condition did not come within the bound.
    int clickUntil(QPoint screenPoint, const std::function<bool()> &done, int timeoutMs = kPatienceMs);
    // The same with drags from one point to the other, for a window manager that lets a drag go
    // by (KWin 6, a drag on the title bar right after one on the frame's corner).
    int dragUntil(QPoint from, QPoint to, const std::function<bool()> &done, int timeoutMs = kPatienceMs);
    // Presses at one point, moves to the other as a hand does, in steps over some tens of
    // milliseconds, and releases there. Whether a client held the pointer before the release,
    // as the one that takes a press does (the window manager, on its frame): whether the drag
    // reached anyone.
    bool drag(QPoint from, QPoint to, int button = 1);
    // Presses the modifiers, taps the key, and releases them again (X keysyms, e.g. XK_Tab).
    void tapKey(quint32 keysym, const QList<quint32> &modifiers = {});

    // Sends a window manager message about the window to the root window, as pagers and
    // taskbars do (e.g. "_NET_CLOSE_WINDOW").
    void sendToWindowManager(xcb_window_t window, const char *message, const QList<quint32> &data = {});

private:
    // Makes the gesture, again each second, until the condition holds; the gestures made, or
    // minus as many when the condition did not come within the bound.
    int repeatUntil(const std::function<void()> &gesture, const std::function<bool()> &done, int timeoutMs);
    xcb_keycode_t keycode(quint32 keysym) const;
    void fakeInput(uint8_t type, uint8_t detail, QPoint at = {});
};

} // namespace e2e
