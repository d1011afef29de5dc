// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#pragma once

#include "controls.h"
#include "toolkit.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <vector>

// The mixer window. It is built from its design; every bar's notification ends in DoColor,
// which shows the mixed colour in the swatch and each channel's value in its caption.
class frmMain : public Form
{
public:
    // Makes the window and its controls, hidden; fails with std::system_error.
    frmMain();
    ~frmMain() override;

    // Shows the window; as it becomes active, the dialog manager gives the focus to the first
    // control in tab order.
    void Show();

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void DoColor();
    void cmdExit_Click();
    void HScroll1_Change();
    void HScroll1_Scroll();
    void HScroll2_Change();
    void HScroll2_Scroll();
    void HScroll3_Change();
    void HScroll3_Scroll();

    // Makes the window and its controls; Destroy takes down whatever of them there is.
    void Build();
    void Destroy();
    // Lays the window out at the dots per inch, as it would be had it started at them: the
    // frame where given, the controls in their places, their texts in fonts at that scale.
    void LayOut(int dpi, const RECT &frame);
    Control *controlOf(HWND child) const;

    // Owns the window: a window with an owner gets no taskbar button.
    HWND owner_ = nullptr;
    std::optional<Fonts> fonts_;                     // at the window's dots per inch, once it is known
    std::vector<std::unique_ptr<Control>> controls_; // in the design's creation order

    TextBox *txtColor;
    PushButton *cmdExit;
    ScrollBar *HScroll3;
    ScrollBar *HScroll2;
    ScrollBar *HScroll1;
    Label *lblBlue;
    Label *lblGreen;
    Label *lblRed;
};
