// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "frmmain.h"

#include <windows.h>

#include <system_error>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    try {
        frmMain form;
        form.Show();
        MSG message{};
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            // The dialog manager gives Tab, Shift+Tab, Enter and the access keys their meaning.
            if (form.handle() && IsDialogMessageW(form.handle(), &message))
                continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        return static_cast<int>(message.wParam);
    } catch (const std::system_error &error) {
        // The run time words the platform's errors in the system's code page.
        MessageBoxW(nullptr, Widen(error.what(), CP_ACP).c_str(), Widen(kMixerDesign.caption).c_str(),
                    MB_OK | MB_ICONERROR);
        return 1;
    }
}
