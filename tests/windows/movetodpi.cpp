// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

// A message hook that tells the mixer window it has been moved onto a monitor of another scale,
// as Windows tells a window that follows each monitor's dots per inch: it asks the window for
// its size there (WM_GETDPISCALEDSIZE), or scales the present size where the window tells none,
// and gives the new dots per inch with that size suggested at the window's present top-left
// corner (WM_DPICHANGED), and leaves what it suggested in the window's properties. Wine gives every monitor the one
// scale and never sends either. The suggested rectangle is passed by its address, so this runs in the program: the
// probe installs the hook on the window's thread and posts it the request (kMoveToDpiMessage), which the hook takes
// from the window's queue.

#include "movetodpi.h"

#include <windows.h>

namespace {

void MoveToDpi(HWND window, UINT dpi)
{
    RECT now{};
    GetWindowRect(window, &now);
    SIZE size{};
    if (!SendMessageW(window, WM_GETDPISCALEDSIZE, dpi, reinterpret_cast<LPARAM>(&size))) {
        const int before = static_cast<int>(GetDpiForWindow(window));
        size = {MulDiv(now.right - now.left, static_cast<int>(dpi), before),
                MulDiv(now.bottom - now.top, static_cast<int>(dpi), before)};
    }
    // Kept before the move, so that whoever sees the window moved finds them already there.
    const auto keep = [window](const wchar_t *property, LONG value) {
        SetPropW(window, property, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(value)));
    };
    keep(kSuggestedWidthProperty, size.cx);
    keep(kSuggestedHeightProperty, size.cy);
    keep(kMovedToDpiProperty, static_cast<LONG>(dpi));
    RECT suggested{now.left, now.top, now.left + size.cx, now.top + size.cy};
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

} // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK MoveToDpiHook(int code, WPARAM wParam, LPARAM lParam)
{
    static const UINT request = RegisterWindowMessageW(kMoveToDpiMessage);
    MSG &message = *reinterpret_cast<MSG *>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && message.message == request) {
        MoveToDpi(message.hwnd, static_cast<UINT>(message.wParam));
        // Nothing of the request reaches the window itself.
        message.message = WM_NULL;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
