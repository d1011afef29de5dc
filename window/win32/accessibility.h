// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

// What a screen reader hears of a control beyond what the platform's own object for it says:
// a name where the control has no text of its own, and a description where what it shows
// matters. An empty part leaves the platform's own.
struct AccessibleText {
    std::wstring name;
    std::function<std::wstring()> description = {}; // asked each time a screen reader asks
};

// The answer to WM_GETOBJECT for a control given the text: for its client object, the
// platform's standard object with the name and the description put in, for as long as the
// text lives; nullopt leaves the message to the platform.
std::optional<LRESULT> AccessibleObject(HWND control, WPARAM wParam, LPARAM lParam,
                                        const std::shared_ptr<const AccessibleText> &text);

// Tells screen readers that the control's description has changed: they keep what they read.
void NotifyDescriptionChange(HWND control);

// A colour's red, green and blue in the words of every platform's screen reader.
std::wstring ColorDescription(COLORREF color);
