// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "toolkit.h"

#include "controls.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <system_error>
#include <utility>

// Turns the design's twips, colours, UTF-8 texts and fonts into what Windows draws with, and ties
// a native window to the object that handles its messages. Form::Create hands the object to
// CreateWindowExW; Procedure stores it in the window on WM_NCCREATE and passes later messages to
// HandleMessage until Form::Destroy or WM_NCDESTROY clears it. Functions that older Windows lack
// are looked up on first use, kept in statics, and replaced by older calls where absent.
RECT TwipsToPixels(const TwipRect &twips, int dpi)
{
    const int left = TwipsToPixels(twips.left, dpi);
    const int top = TwipsToPixels(twips.top, dpi);
    // The size is converted by itself, not as the difference of two converted edges, so items of
    // equal design size get equal pixel sizes wherever they stand.
    return {left, top, left + TwipsToPixels(twips.width, dpi), top + TwipsToPixels(twips.height, dpi)};
}

namespace {

// A function of Windows' own that older Windows lack, looked up as the program runs, so that it
// still starts there: null where the DLL or the function is not there.
template <typename Function>
Function *Find(HMODULE module, const char *name)
{
    // Nothing checks Function against the real export: a wrong parameter or calling convention
    // would show only once the pointer is called.
    const FARPROC found = module ? GetProcAddress(module, name) : nullptr;
    // Through void (*)(), the one function type that any other converts from without a warning.
    return reinterpret_cast<Function *>(reinterpret_cast<void (*)()>(found));
}

HMODULE User32()
{
    return GetModuleHandleW(L"user32.dll");
}

} // namespace

int SystemDpi()
{
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi;
}

int DpiOf(HWND window)
{
    // Windows 10, version 1607, on.
    using GetDpiForWindowFunction = UINT WINAPI(HWND);
    static const auto getDpiForWindow = Find<GetDpiForWindowFunction>(User32(), "GetDpiForWindow");
    if (getDpiForWindow) {
        // 0 means the call failed, so the older ways are tried next.
        if (const UINT dpi = getDpiForWindow(window))
            return static_cast<int>(dpi);
    }
    // Windows 8.1, whose per-monitor scale the shell's DLL tells; MDT_EFFECTIVE_DPI is 0.
    using GetDpiForMonitorFunction = HRESULT WINAPI(HMONITOR, int, UINT *, UINT *);
    // Searched for in the system directory only, and never freed, since the static pointer into it
    // is used until the program ends.
    static const auto getDpiForMonitor = Find<GetDpiForMonitorFunction>(
        LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32), "GetDpiForMonitor");
    UINT dpiX = 0;
    UINT dpiY = 0;
    if (getDpiForMonitor
        && getDpiForMonitor(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), 0, &dpiX, &dpiY) == S_OK)
        return static_cast<int>(dpiX);
    return SystemDpi();
}

RECT FrameAround(const RECT &client, DWORD style, DWORD exStyle, int dpi)
{
    // The frame grows outwards from the client area: a client at 0, 0 gives a negative left and
    // top.
    RECT frame = client;
    // Windows 10, version 1607, on; before it, the frame has the system's scale on every monitor.
    using AdjustWindowRectExForDpiFunction = BOOL WINAPI(RECT *, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = Find<AdjustWindowRectExForDpiFunction>(User32(), "AdjustWindowRectExForDpi");
    if (!adjustForDpi || !adjustForDpi(&frame, style, FALSE, exStyle, static_cast<UINT>(dpi)))
        AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    return frame;
}

void SetFrame(HWND window, const RECT &frame, SIZE client)
{
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    SetWindowPos(window, nullptr, frame.left, frame.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT given{};
    GetClientRect(window, &given);
    // A client rectangle starts at 0, 0, so its right and bottom are its size. With 300 wanted, a
    // frame 316 wide and 290 given, the frame becomes 316 + 300 - 290 = 326 wide.
    if (given.right != client.cx || given.bottom != client.cy)
        SetWindowPos(window, nullptr, 0, 0, width + client.cx - given.right, height + client.cy - given.bottom,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

COLORREF ToColorRef(ColorValue color)
{
    if (IsSystemColor(color))
        return GetSysColor(SystemColorIndex(color));
    const ColorChannels channels = ChannelsOf(color);
    return RGB(channels.red, channels.green, channels.blue);
}

std::wstring Widen(std::string_view text, UINT codePage)
{
    // MultiByteToWideChar treats a length of 0 as an error.
    if (text.empty())
        return {};
    // The first call only counts the UTF-16 units. As the length is given, no terminator is
    // counted or written; the wstring keeps its own.
    const int size = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

HBRUSH DcBrush(HDC dc, ColorValue color)
{
    // The colour belongs to the device context, not to the brush: the handle is the same for every
    // colour, and a later call on the same context replaces this one.
    SetDCBrushColor(dc, ToColorRef(color));
    return static_cast<HBRUSH>(GetStockObject(DC_BRUSH));
}

namespace {

Font CreateFace(std::wstring_view face, LONG height, bool bold)
{
    LOGFONTW description{};
    // A negative height asks for the height of the characters without internal leading, which is
    // what HasHeight measures.
    description.lfHeight = -height;
    description.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    description.lfCharSet = DEFAULT_CHARSET;
    // Cuts a long name to 31 characters; the zeroed structure supplies the terminator.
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
    // The font has to leave the context before its owner deletes it.
    SelectObject(screen, before);
    ReleaseDC(nullptr, screen);
    return std::abs(metrics.tmHeight - metrics.tmInternalLeading - height) <= 1;
}

// The design's face, or where it cannot be drawn at this scale, outline faces of near metrics,
// best first.
Font CreateDesignFont(const FontDesign &font, int dpi)
{
    // 8 points at 96 dpi are 10.67, so 11 pixels; at 144 dpi, 16.
    const auto height = static_cast<LONG>(std::lround(font.points * dpi / 72.0));
    const std::wstring face = Widen(font.face);
    for (std::wstring_view candidate : {std::wstring_view(face), std::wstring_view(L"Microsoft Sans Serif"),
                                        std::wstring_view(L"Tahoma"), std::wstring_view(L"Arial")}) {
        // GDI substitutes another font for a missing face instead of failing, so the height test
        // judges whatever it picked. A rejected font is deleted at the end of each turn.
        Font made = CreateFace(candidate, height, font.bold);
        if (made && HasHeight(made.get(), height))
            return made;
    }
    return CreateFace(face, height, font.bold);
}

} // namespace

Fonts::Fonts(int dpi)
    : dpi_(dpi)
{
}

HFONT Fonts::For(const FontDesign &font)
{
    const auto same = [&font](const Made &made) {
        return made.design.face == font.face && made.design.points == font.points && made.design.bold == font.bold;
    };
    if (const auto found = std::ranges::find_if(made_, same); found != made_.end())
        return found->font.get();
    // The handle stays owned by made_: growth of the vector moves the owners, not the fonts, so
    // handles given out earlier remain valid.
    return made_.emplace_back(Made{font, CreateDesignFont(font, dpi_)}).font.get();
}

void ThrowLastError(const char *what)
{
    // Call it straight after the failure, before another platform call can replace the last error.
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), what);
}

Form::~Form()
{
    // HandleMessage can no longer be called on the derived class here. Destroy does nothing if
    // that class has already called it.
    Destroy();
}

void Form::Destroy()
{
    // What the window still says on its way goes to the platform.
    if (const HWND window = std::exchange(handle_, nullptr)) {
        // Cleared before the window goes, so that WM_DESTROY does not reach frmMain's handler,
        // which would post a quit message.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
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
        // DefDlgProcW keeps its own state in these extra bytes of the window.
        windowClass.cbWndExtra = DLGWINDOWEXTRA;
        windowClass.hInstance = instance;
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = className;
        if (!RegisterClassExW(&windowClass))
            ThrowLastError("RegisterClassEx");
    }
    // Procedure sets handle_ during this call, so the result is only tested. Messages already
    // reach HandleMessage before it returns.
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
    // Some messages come before WM_NCCREATE, and others after Destroy has cut the tie.
    if (!form)
        return DefDlgProcW(window, message, wParam, lParam);
    // The last message a window gets. With handle_ cleared, Default could not be used, hence the
    // direct call.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        form->handle_ = nullptr;
        return DefDlgProcW(window, message, wParam, lParam);
    }
    return form->HandleMessage(message, wParam, lParam);
}

LRESULT Form::Default(UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefDlgProcW(handle_, message, wParam, lParam);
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
    // Unlike Form::Destroy, this leaves the object tied to the window, so frmMain still gets
    // WM_DESTROY and posts the quit message; Procedure then clears handle_.
    DestroyWindow(form.handle());
}

void End()
{
    PostQuitMessage(0);
}
