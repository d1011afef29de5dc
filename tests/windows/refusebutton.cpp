// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

// A window hook that refuses the creation of the mixer window's button, as a tool installed on
// Windows can refuse any window: the program then meets a control it cannot create after its
// frame exists. The probe installs it for every program on the desktop (probe refuse-button);
// the platform loads this library into each program that creates a window.

#include <windows.h>

#include <cwchar>

namespace {

bool HasClass(HWND window, const wchar_t *className)
{
    wchar_t name[32] = {};
    return window && GetClassNameW(window, name, 32) && _wcsicmp(name, className) == 0;
}

} // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK RefuseButton(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND) {
        const CREATESTRUCTW &create = *reinterpret_cast<CBT_CREATEWNDW *>(lParam)->lpcs;
        const bool named = HIWORD(reinterpret_cast<ULONG_PTR>(create.lpszClass)) != 0;
        // The button of the window whose class is the mixer's, and no message box's.
        if (named && _wcsicmp(create.lpszClass, L"BUTTON") == 0 && HasClass(create.hwndParent, L"frmMain"))
            return 1;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
