// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "toolkit.h"

#include "controls.h"

#include <cmath>
#include <cstdlib>
#include <system_error>

RECT TwipsToPixels(const TwipRect &twips, int dpi)
{
    const int left = TwipsToPixels(twips.left, dpi);
    const int top = TwipsToPixels(twips.top, dpi);
    return {left, top, left + TwipsToPixels(twips.width, dpi), top + TwipsToPixels(twips.height, dpi)};
}

COLORREF ToColorRef(ColorValue color)
{
    if (IsSystemColor(color))
        return GetSysColor(SystemColorIndex(color));
    const ColorChannels channels = ChannelsOf(color);
    return RGB(channels.red, channels.green, channels.blue);
}

std::wstring Widen(std::string_view text)
{
    if (text.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

ColorBrush::ColorBrush(ColorValue color)
{
    if (IsSystemColor(color))
        system = GetSysColorBrush(SystemColorIndex(color));
    else
        owned.reset(CreateSolidBrush(ToColorRef(color)));
}

namespace {

Font CreateFace(std::wstring_view face, LONG height, bool bold)
{
    LOGFONTW description{};
    description.lfHeight = -height;
    description.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    description.lfCharSet = DEFAULT_CHARSET;
    face.copy(description.lfFaceName, LF_FACESIZE - 1);
    return Font(CreateFontIndirectW(&description));
}

// Whether the font draws its characters at the height asked for: a bitmap face comes only in
// the sizes it was drawn in, for 96 dpi, and gives the nearest of them instead.
bool HasHeight(HFONT font, LONG height)
{
    const HDC screen = GetDC(nullptr);
    const HGDIOBJ before = SelectObject(screen, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen, &metrics);
    SelectObject(screen, before);
    ReleaseDC(nullptr, screen);
    return std::abs(metrics.tmHeight - metrics.tmInternalLeading - height) <= 1;
}

} // namespace

Font CreateDesignFont(const FontDesign &font, int dpi)
{
    const auto height = static_cast<LONG>(std::lround(font.points * dpi / 72.0));
    const std::wstring face = Widen(font.face);
    // The design's face, or where it cannot be drawn at this scale, outline faces of near
    // metrics, best first.
    for (std::wstring_view candidate : {std::wstring_view(face), std::wstring_view(L"Microsoft Sans Serif"),
                                        std::wstring_view(L"Tahoma"), std::wstring_view(L"Arial")}) {
        Font made = CreateFace(candidate, height, font.bold);
        if (made && HasHeight(made.get(), height))
            return made;
    }
    return CreateFace(face, height, font.bold);
}

void ThrowLastError(const char *what)
{
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), what);
}

Form::~Form()
{
    // What the window still says on its way goes to the platform: the object is all but gone.
    if (handle_) {
        SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
        DestroyWindow(handle_);
    }
}

void Form::Create(const wchar_t *className, const wchar_t *caption, DWORD style, DWORD exStyle, const RECT &frame,
                  HWND owner)
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    if (!GetClassInfoExW(instance, className, &windowClass)) {
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &Form::Procedure;
        windowClass.hInstance = instance;
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = className;
        if (!RegisterClassExW(&windowClass))
            ThrowLastError("RegisterClassEx");
    }
    if (!CreateWindowExW(exStyle, className, caption, style, frame.left, frame.top, frame.right - frame.left,
                         frame.bottom - frame.top, owner, nullptr, instance, this))
        ThrowLastError("CreateWindowEx");
}

LRESULT CALLBACK Form::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto *form = static_cast<Form *>(reinterpret_cast<CREATESTRUCTW *>(lParam)->lpCreateParams);
        form->handle_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto *form = reinterpret_cast<Form *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!form)
        return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        form->handle_ = nullptr;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return form->HandleMessage(message, wParam, lParam);
}

ChannelValue Position(const ScrollBar &bar)
{
    return bar.Position();
}

void SetBackColor(TextBox &box, ColorValue color)
{
    box.SetBackColor(color);
}

void SetCaption(Label &label, const std::string &text)
{
    SetWindowTextW(label.handle(), Widen(text).c_str());
}

void Unload(Form &form)
{
    DestroyWindow(form.handle());
}

void End()
{
    PostQuitMessage(0);
}
