// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "controls.h"

#include <commctrl.h>

#include <algorithm>
#include <iterator>

namespace {

struct PlatformControl {
    ControlKind kind;
    const wchar_t *className;
    DWORD style;
    DWORD exStyle;
    bool showsText;
};

// The platform's control for each kind of the design. The labels are opaque and left-aligned,
// the swatch a sunken single line that scrolls with its text.
constexpr PlatformControl kPlatformControls[] = {
    {ControlKind::TextBox, L"EDIT", WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, true},
    {ControlKind::PushButton, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0, true},
    {ControlKind::HScrollBar, L"SCROLLBAR", WS_TABSTOP | SBS_HORZ, 0, false},
    {ControlKind::Label, L"STATIC", SS_LEFT, 0, true},
};

const PlatformControl &PlatformControlFor(ControlKind kind)
{
    return *std::find_if(std::begin(kPlatformControls), std::end(kPlatformControls),
                         [kind](const PlatformControl &entry) { return entry.kind == kind; });
}

HWND CreateChild(const ControlDesign &design, HWND form, int id)
{
    const PlatformControl &platform = PlatformControlFor(design.kind);
    const HWND child = CreateWindowExW(
        platform.exStyle, platform.className, Widen(design.text).c_str(), WS_CHILD | WS_VISIBLE | platform.style, 0, 0,
        0, 0, form, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    if (!child)
        ThrowLastError("CreateWindowEx");
    return child;
}

} // namespace

Control::Control(const ControlDesign &design, HWND form, int id)
    : design_(design)
    , handle_(CreateChild(design, form, id))
    , foreground_(design.foreground)
    , background_(design.background)
    , accessible_(std::make_shared<AccessibleText>(AccessibleText{.name = Widen(design.accessibleName)}))
{
    SetWindowSubclass(handle_, &Control::Subclass, 0, reinterpret_cast<DWORD_PTR>(this));
}

void Control::LayOut(int dpi, Fonts &fonts)
{
    const RECT place = TwipsToPixels(design_.twips, dpi);
    // The z-order is the tab order, which the form has set.
    SetWindowPos(handle_, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    if (PlatformControlFor(design_.kind).showsText)
        SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts.For(design_.font.value_or(kDialogFont))),
                     TRUE);
}

Control::~Control()
{
    // Normally the window is gone already; if not, it no longer reaches this object.
    RemoveWindowSubclass(handle_, &Control::Subclass, 0);
}

HBRUSH Control::SetColors(HDC dc) const
{
    if (foreground_)
        SetTextColor(dc, ToColorRef(*foreground_));
    if (!background_)
        return nullptr;
    SetBkColor(dc, ToColorRef(*background_));
    return DcBrush(dc, *background_);
}

void Control::Notify(int)
{
}

void Control::Press()
{
}

void Control::SetBackColor(ColorValue color)
{
    background_ = color;
    InvalidateRect(handle_, nullptr, TRUE);
}

void Control::Describe(std::function<std::wstring()> description)
{
    accessible_->description = std::move(description);
}

LRESULT CALLBACK Control::Subclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR control)
{
    // Letters and digits typed on a control are its own, and on a bar or the button they do
    // nothing: without Alt they are no access keys (Alt+X is).
    if (message == WM_GETDLGCODE)
        return DefSubclassProc(window, message, wParam, lParam) | DLGC_WANTCHARS;
    if (message == WM_GETOBJECT) {
        if (const auto object =
                AccessibleObject(window, wParam, lParam, reinterpret_cast<const Control *>(control)->accessible_))
            return *object;
    }
    // A quick second click comes as a double click.
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK)
        reinterpret_cast<Control *>(control)->Press();
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(window, &Control::Subclass, 0);
    return DefSubclassProc(window, message, wParam, lParam);
}

TextBox::TextBox(const ControlDesign &design, HWND form, int id)
    : Control(design, form, id)
{
    // No length limit: 0 asks for the largest the control can hold.
    SendMessageW(handle(), EM_SETLIMITTEXT, 0, 0);
    // The colour as it shows now: system colour 8 until the first mix.
    Describe([this] { return ColorDescription(ToColorRef(*BackColor())); });
}

void TextBox::SetBackColor(ColorValue color)
{
    Control::SetBackColor(color);
    NotifyDescriptionChange(handle());
}

void PushButton::Notify(int code)
{
    if (code == BN_CLICKED && Click)
        Click();
}

ScrollBar::ScrollBar(const ControlDesign &design, HWND form, int id)
    : Control(design, form, id)
    , range_(*design.scroll)
{
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_POS;
    info.nMin = range_.min;
    info.nMax = range_.max;
    info.nPos = range_.value;
    SetScrollInfo(handle(), SB_CTL, &info, TRUE);
}

ChannelValue ScrollBar::Position() const
{
    return static_cast<ChannelValue>(GetScrollPos(handle(), SB_CTL));
}

void ScrollBar::MoveTo(int position)
{
    position = std::clamp(position, range_.min, range_.max);
    if (position == GetScrollPos(handle(), SB_CTL))
        return;
    SetScrollPos(handle(), SB_CTL, position, TRUE);
    if (Change)
        Change();
}

void ScrollBar::Notify(int code)
{
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_POS | SIF_TRACKPOS;
    GetScrollInfo(handle(), SB_CTL, &info);
    switch (code) {
    case SB_LINELEFT:
        Step(info.nPos - range_.smallChange);
        break;
    case SB_LINERIGHT:
        Step(info.nPos + range_.smallChange);
        break;
    case SB_PAGELEFT:
        Step(info.nPos - range_.largeChange);
        break;
    case SB_PAGERIGHT:
        Step(info.nPos + range_.largeChange);
        break;
    case SB_LEFT:
        MoveTo(range_.min);
        break;
    case SB_RIGHT:
        MoveTo(range_.max);
        break;
    case SB_THUMBTRACK:
        if (!positionAtPress_)
            positionAtPress_ = info.nPos;
        if (info.nTrackPos != info.nPos) {
            SetScrollPos(handle(), SB_CTL, info.nTrackPos, TRUE);
            if (Scroll)
                Scroll();
        }
        break;
    case SB_THUMBPOSITION: {
        const int atPress = positionAtPress_.value_or(info.nPos);
        positionAtPress_.reset();
        SetScrollPos(handle(), SB_CTL, info.nTrackPos, TRUE);
        if (info.nTrackPos != atPress && Change)
            Change();
        break;
    }
    default:
        break;
    }
}

void ScrollBar::Press()
{
    // A new press: tracking can end without SB_ENDSCROLL (the capture lost, WM_CANCELMODE),
    // and the first step of this one must go.
    pressed_ = false;
}

void ScrollBar::Step(int position)
{
    // The mouse pressed on an arrow or the track: its first step goes; the bar's timer repeats
    // it while the button stays down, but on a busy thread that timer can come before the
    // release, already made, has been read from the display. The button's state as the input
    // has it now (which reads that input first) tells a hold from a click.
    if (GetCapture() == handle()) {
        const int button = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
        if (pressed_ && GetAsyncKeyState(button) >= 0)
            return;
        pressed_ = true;
    }
    MoveTo(position);
}

std::unique_ptr<Control> CreateControl(const ControlDesign &design, HWND form, int id)
{
    switch (design.kind) {
    case ControlKind::TextBox:
        return std::make_unique<TextBox>(design, form, id);
    case ControlKind::PushButton:
        return std::make_unique<PushButton>(design, form, id);
    case ControlKind::HScrollBar:
        return std::make_unique<ScrollBar>(design, form, id);
    case ControlKind::Label:
        return std::make_unique<Label>(design, form, id);
    }
    return nullptr;
}
