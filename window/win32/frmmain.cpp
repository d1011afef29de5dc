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

// The window's frame where the design puts it, at the dots per inch.
RECT DesignFrame(int dpi)
{
    return FrameAround(TwipsToPixels(kMixerDesign.twips, dpi), FrameStyle(kMixerDesign), kFrameExStyle, dpi);
}

template <typename Kind>
Kind *Made(const std::vector<std::unique_ptr<Control>> &controls, std::size_t index)
{
    return static_cast<Kind *>(controls[index].get());
}

} // namespace

frmMain::frmMain()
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
    // Only once it is made does the window know the monitor it is on, and with it its dots per
    // inch: it is made at the system's, then laid out at its own, as on a move to another monitor.
    const std::wstring name = Widen(kMixerDesign.name);
    Create(name.c_str(), Widen(kMixerDesign.caption).c_str(), FrameStyle(kMixerDesign), kFrameExStyle,
           DesignFrame(SystemDpi()), owner_);

    std::vector<std::pair<int, HWND>> tabOrder;
    for (const ControlDesign &design : kMixerDesign.controls) {
        const int id = ControlIdAt(controls_.size());
        const Control &made = *controls_.emplace_back(CreateControl(design, handle(), id));
        if (GetWindowLongW(made.handle(), GWL_STYLE) & WS_TABSTOP)
            tabOrder.emplace_back(design.tabIndex, made.handle());
    }
    // The dialog manager tabs through the controls in their z-order: put them in tab order.
    std::ranges::sort(tabOrder, {}, &std::pair<int, HWND>::first);
    for (const auto &[tabIndex, child] : tabOrder)
        SetWindowPos(child, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    const int dpi = DpiOf(handle());
    LayOut(dpi, DesignFrame(dpi));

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
    Form::Destroy();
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
    UpdateWindow(handle());
}

void frmMain::LayOut(int dpi, const RECT &frame)
{
    // The controls take the new fonts before the old ones go.
    Fonts fonts(dpi);
    for (const std::unique_ptr<Control> &control : controls_)
        control->LayOut(dpi, fonts);
    fonts_ = std::move(fonts);
    const RECT client = TwipsToPixels(kMixerDesign.twips, dpi);
    SetFrame(handle(), frame, {client.right - client.left, client.bottom - client.top});
}

Control *frmMain::controlOf(HWND child) const
{
    const std::optional<std::size_t> index = ControlIndexWithId(GetDlgCtrlID(child));
    if (!child || GetParent(child) != handle() || !index || *index >= controls_.size())
        return nullptr;
    return controls_[*index].get();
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
        const LRESULT platform = Default(message, wParam, lParam);
        const Control *control = controlOf(reinterpret_cast<HWND>(lParam));
        const HBRUSH brush = control ? control->SetColors(reinterpret_cast<HDC>(wParam)) : nullptr;
        return brush ? reinterpret_cast<LRESULT>(brush) : platform;
    }
    case WM_CTLCOLORDLG:
        // What the dialog manager fills the window's background with.
        return reinterpret_cast<LRESULT>(DcBrush(reinterpret_cast<HDC>(wParam), kMixerDesign.background));
    case kGetDpiScaledSizeMessage: {
        // Asked before a move to a monitor of another scale: the size the design has there,
        // which Windows then suggests with the move, not the present size scaled.
        const RECT frame = DesignFrame(LOWORD(wParam));
        *reinterpret_cast<SIZE *>(lParam) = {frame.right - frame.left, frame.bottom - frame.top};
        return TRUE;
    }
    case kDpiChangedMessage:
        LayOut(LOWORD(wParam), *reinterpret_cast<const RECT *>(lParam));
        return 0;
    case WM_CLOSE:
        // A dialog's close box would ask for Cancel; this window's unloads it, as any window's.
        return DefWindowProcW(handle(), message, wParam, lParam);
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return Default(message, wParam, lParam);
    }
}
