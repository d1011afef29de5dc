// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#pragma once

#include "color.h"
#include "design.h"

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// How the design's units map onto the platform: twips onto pixels at the display's dots per
// inch, ColorValues onto COLORREFs and the system colours, the design's font onto a GDI font.

// The design's place in pixels at the display's dots per inch.
RECT TwipsToPixels(const TwipRect &twips, int dpi);

// The messages of a window that follows each monitor's dots per inch (Windows 8.1 and 10, version
// 1703, on), which the headers for the oldest Windows the program runs on leave out.
inline constexpr UINT kDpiChangedMessage = 0x02E0;       // WM_DPICHANGED
inline constexpr UINT kGetDpiScaledSizeMessage = 0x02E4; // WM_GETDPISCALEDSIZE

// The dots per inch of the system, those of the main monitor as the user logged on.
int SystemDpi();
// The dots per inch the window is drawn at: those of the monitor it is on, where Windows tells
// each monitor's, else the system's, the one scale of every monitor on older Windows.
int DpiOf(HWND window);
// The window's frame around the client area, its caption and borders sized for the dots per inch.
RECT FrameAround(const RECT &client, DWORD style, DWORD exStyle, int dpi);
// Puts the window's frame at the rectangle, then sizes it so that its client area has the size:
// Wine draws every frame at the system's scale, whatever the window's, and so leaves a frame
// sized for another scale a client area of another size.
void SetFrame(HWND window, const RECT &frame, SIZE client);

// A plain colour by its channels; a system colour by its index.
COLORREF ToColorRef(ColorValue color);

// The design's texts are UTF-8; the platform's wide functions take UTF-16.
std::wstring Widen(std::string_view text, UINT codePage = CP_UTF8);

// The device context's own brush, set to the colour: what a control is told to fill its
// background with on that context (WM_CTLCOLOR...). Nothing is made, so nothing is released;
// a system colour is looked up as it is painted.
HBRUSH DcBrush(HDC dc, ColorValue color);

// The platform's dialog font: what the controls the design gives no font of their own show.
inline constexpr FontDesign kDialogFont{.face = "MS Shell Dlg", .points = 8, .bold = false};

// GDI objects are released with DeleteObject.
struct GdiObjectDeleter {
    void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
using Font = std::unique_ptr<std::remove_pointer_t<HFONT>, GdiObjectDeleter>;

// The design's fonts at one scale (the size in points, the weight, the face by name), each made
// once and shared by every control that shows it; they go with this object.
class Fonts
{
public:
    explicit Fonts(int dpi);
    HFONT For(const FontDesign &font);

private:
    struct Made {
        FontDesign design;
        Font font;
    };

    int dpi_;
    std::vector<Made> made_;
};

// A top-level window whose messages go to HandleMessage of the object that made it: the object
// is found from the window through GWLP_USERDATA, set as the window is created. It is of a
// dialog class of its own: what HandleMessage leaves goes to the dialog manager's DefDlgProc,
// which moves the focus on Tab, keeps it on its control while another window is active, and
// makes the focused push button the default one, drawn as such, that Enter presses.
class Form
{
public:
    Form() = default;
    Form(const Form &) = delete;
    Form &operator=(const Form &) = delete;
    virtual ~Form();

    HWND handle() const { return handle_; }

protected:
    // Registers the window class once and creates the window, hidden; fails with std::system_error.
    void Create(const wchar_t *className, const wchar_t *caption, DWORD style, DWORD exStyle, const RECT &frame,
                HWND owner);
    // Destroys the window with its controls, whose messages no longer reach HandleMessage: a
    // window that the program takes down, unlike one the user closes, ends no message loop.
    void Destroy();
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // What the platform does with a message of the window.
    LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam);

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND handle_ = nullptr;
};

class ScrollBar;
class TextBox;
class Label;

// The operations of the window's event procedures and DoColor on the platform's controls.
ChannelValue Position(const ScrollBar &bar);
void SetBackColor(TextBox &box, ColorValue color);
void SetCaption(Label &label, const std::string &text);
// Destroys the window with its controls: no message reaches its procedures after this.
void Unload(Form &form);
// Ends the message loop, with status 0.
void End();

// Raises std::system_error with the platform's last error, naming what failed.
[[noreturn]] void ThrowLastError(const char *what);
