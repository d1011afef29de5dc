// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "frmmain.h"

#include "design.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

DWORD FrameStyle(const FormDesign &form)
{
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    if (form.minButton)
        style |= WS_MINIMIZEBOX;
    if (form.maxButton)
        style |= WS_MAXIMIZEBOX;
    if (form.resizable)
        style |= WS_THICKFRAME;
    return style;
}

// A fixed dialog frame, which also shows no icon in the caption.
constexpr DWORD kFrameExStyle = WS_EX_DLGMODALFRAME;

// The display's dots per inch: the program is dpi-aware, so this is the display's own.
int ScreenDpi()
{
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi;
}

template <typename Kind>
Kind *Made(const std::vector<std::unique_ptr<Control>> &controls, std::size_t index)
{
    return static_cast<Kind *>(controls[index].get());
}

} // namespace

frmMain::frmMain()
    : background_(kMixerDesign.background)
{
    try {
        Build();
    } catch (...) {
        // A half-made window goes before the objects its messages would reach.
        Destroy();
        throw;
    }
}

void frmMain::Build()
{
    if (!kMixerDesign.showInTaskbar) {
        owner_ = CreateWindowExW(0, L"STATIC", nullptr, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        if (!owner_)
            ThrowLastError("CreateWindowEx");
    }
    const int dpi = ScreenDpi();
    const DWORD style = FrameStyle(kMixerDesign);
    RECT frame = TwipsToPixels(kMixerDesign.twips, dpi);
    AdjustWindowRectEx(&frame, style, FALSE, kFrameExStyle);
    const std::wstring name = Widen(kMixerDesign.name);
    Create(name.c_str(), Widen(kMixerDesign.caption).c_str(), style, kFrameExStyle, frame, owner_);

    std::vector<std::pair<int, HWND>> tabOrder;
    for (const ControlDesign &design : kMixerDesign.controls) {
        const int id = ControlIdAt(controls_.size());
        const Control &made = *controls_.emplace_back(CreateControl(design, handle(), id, dpi));
        if (GetWindowLongW(made.handle(), GWL_STYLE) & WS_TABSTOP)
            tabOrder.emplace_back(design.tabIndex, made.handle());
    }
    // The dialog manager tabs through the controls in their z-order: put them in tab order.
    std::ranges::sort(tabOrder, {}, &std::pair<int, HWND>::first);
    for (const auto &[tabIndex, child] : tabOrder)
        SetWindowPos(child, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    focus_ = tabOrder.front().second;

    txtColor = Made<TextBox>(controls_, ControlIndex("txtColor", ControlKind::TextBox));
    cmdExit = Made<PushButton>(controls_, ControlIndex("cmdExit", ControlKind::PushButton));
    HScroll3 = Made<ScrollBar>(controls_, ControlIndex("HScroll3", ControlKind::HScrollBar));
    HScroll2 = Made<ScrollBar>(controls_, ControlIndex("HScroll2", ControlKind::HScrollBar));
    HScroll1 = Made<ScrollBar>(controls_, ControlIndex("HScroll1", ControlKind::HScrollBar));
    lblBlue = Made<Label>(controls_, ControlIndex("lblBlue", ControlKind::Label));
    lblGreen = Made<Label>(controls_, ControlIndex("lblGreen", ControlKind::Label));
    lblRed = Made<Label>(controls_, ControlIndex("lblRed", ControlKind::Label));

    HScroll1->Change = [this] { HScroll1_Change(); };
    HScroll1->Scroll = [this] { HScroll1_Scroll(); };
    HScroll2->Change = [this] { HScroll2_Change(); };
    HScroll2->Scroll = [this] { HScroll2_Scroll(); };
    HScroll3->Change = [this] { HScroll3_Change(); };
    HScroll3->Scroll = [this] { HScroll3_Scroll(); };
    cmdExit->Click = [this] { cmdExit_Click(); };
}

frmMain::~frmMain()
{
    Destroy();
}

void frmMain::Destroy()
{
    // The controls go with the window, before the objects that paint them.
    if (handle())
        DestroyWindow(handle());
    if (owner_)
        DestroyWindow(owner_);
    owner_ = nullptr;
}

void frmMain::Show()
{
    ShowWindow(handle(), SW_SHOWNORMAL);
    // Access keys underlined and the focus marked from the start, not only once the keyboard
    // has been used.
    SendMessageW(handle(), WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEACCEL | UISF_HIDEFOCUS), 0);
    SetFocus(focus_);
    UpdateWindow(handle());
}

Control *frmMain::controlOf(HWND child) const
{
    const std::optional<std::size_t> index = ControlIndexWithId(GetDlgCtrlID(child));
    if (!child || GetParent(child) != handle() || !index || *index >= controls_.size())
        return nullptr;
    return controls_[*index].get();
}

void frmMain::FocusNext(bool previous)
{
    const HWND next = GetNextDlgTabItem(handle(), GetFocus(), previous);
    if (!next)
        return;
    SetFocus(next);
    if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
        SendMessageW(next, EM_SETSEL, 0, -1);
}

LRESULT frmMain::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_HSCROLL:
    case WM_COMMAND:
        if (Control *control = controlOf(reinterpret_cast<HWND>(lParam)))
            control->Notify(message == WM_HSCROLL ? LOWORD(wParam) : HIWORD(wParam));
        return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
        const LRESULT platform = DefWindowProcW(handle(), message, wParam, lParam);
        const Control *control = controlOf(reinterpret_cast<HWND>(lParam));
        const HBRUSH brush = control ? control->Paint(reinterpret_cast<HDC>(wParam)) : nullptr;
        return brush ? reinterpret_cast<LRESULT>(brush) : platform;
    }
    case WM_ERASEBKGND: {
        RECT client;
        GetClientRect(handle(), &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, background_.get());
        return 1;
    }
    case WM_ACTIVATE:
        // As in a dialog, the focus leaves with the window and comes back to the same control;
        // left to the platform it would come back to the window itself, where no key moves a
        // bar and a typed letter would be taken for an access key.
        if (LOWORD(wParam) == WA_INACTIVE) {
            if (const HWND focused = GetFocus(); focused && IsChild(handle(), focused))
                focus_ = focused;
        } else {
            SetFocus(focus_);
        }
        return 0;
    case WM_SETFOCUS:
        SetFocus(focus_);
        return 0;
    case WM_NEXTDLGCTL:
        // The dialog manager's Tab asks the window itself to move the focus.
        if (LOWORD(lParam))
            SetFocus(reinterpret_cast<HWND>(wParam));
        else
            FocusNext(wParam != 0);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(handle(), message, wParam, lParam);
    }
}
