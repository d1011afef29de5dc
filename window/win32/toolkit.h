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

// How the design's units map onto the platform: twips onto pixels at the display's dots per
// inch, ColorValues onto COLORREFs and the system colours, the design's font onto a GDI font.

// The design's place in pixels at the display's dots per inch.
RECT TwipsToPixels(const TwipRect &twips, int dpi);

// A plain colour by its channels; a system colour by its index.
COLORREF ToColorRef(ColorValue color);

// The design's texts are UTF-8; the platform's wide functions take UTF-16.
std::wstring Widen(std::string_view text);

// GDI objects are released with DeleteObject.
struct GdiObjectDeleter {
    void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
using Brush = std::unique_ptr<std::remove_pointer_t<HBRUSH>, GdiObjectDeleter>;
using Font = std::unique_ptr<std::remove_pointer_t<HFONT>, GdiObjectDeleter>;

// A brush of the colour; a system colour's brush is the system's own and needs no releasing.
struct ColorBrush {
    explicit ColorBrush(ColorValue color);
    HBRUSH get() const { return owned ? owned.get() : system; }

    Brush owned;
    HBRUSH system = nullptr;
};

// The design's font at the display's scale: the size in points, the weight, the face by name.
Font CreateDesignFont(const FontDesign &font, int dpi);

// The platform's dialog font: what the controls the design gives no font of their own show.
inline constexpr FontDesign kDialogFont{.face = "MS Shell Dlg", .points = 8, .bold = false};

// A top-level window whose messages go to HandleMessage of the object that made it: the object
// is found from the window through GWLP_USERDATA, set as the window is created.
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
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;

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
