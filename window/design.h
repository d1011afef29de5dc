// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#pragma once

#include "color.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string_view>

// The mixer window as it was designed: every setting and every control, in the design's own
// units (twips, ColorValues). The window is built by walking this table and the tests read it
// back, so a control's place or colour is changed here and nowhere else.

// Left, top, width and height in twips (1/1440 inch); 15 twips are one pixel at 96 dpi.
struct TwipRect {
    int left;
    int top;
    int width;
    int height;
};

// Twips to whole pixels at the display's dots per inch, to the nearest: at any scale the whole
// design scales with it.
inline int TwipsToPixels(int twips, double dpi)
{
    return static_cast<int>(std::lround(twips * dpi / 1440.0));
}

struct FontDesign {
    std::string_view face;
    double points;
    bool bold;
};

struct ScrollDesign {
    int min;
    int max;
    int smallChange;
    int largeChange;
    int value;
};

enum class ControlKind { TextBox, PushButton, HScrollBar, Label };

struct ControlDesign {
    ControlKind kind;
    std::string_view name; // the control's design name, also its objectName
    TwipRect twips;        // relative to the window's client area
    int tabIndex;
    std::string_view text = {}; // "&" marks the access key of a button caption
    std::optional<ColorValue> foreground = {};
    std::optional<ColorValue> background = {};
    std::optional<FontDesign> font = {};
    std::optional<ScrollDesign> scroll = {};
    // What a screen reader calls a control that has no text of its own; labels and the
    // button are announced by their text.
    std::string_view accessibleName = {};
};

struct FormDesign {
    std::string_view name;
    std::string_view caption;
    ColorValue background;
    TwipRect twips; // the client area, from the top-left corner of the screen
    bool resizable;
    bool minButton;
    bool maxButton;
    bool showInTaskbar;
    std::array<ControlDesign, 8> controls; // in creation order
};

inline constexpr ColorValue kWindowTextColor = 0x80000008; // system colour 8
inline constexpr ColorValue kButtonTextColor = 0x80000012; // system colour 18

inline constexpr FontDesign kCaptionFont{.face = "MS Sans Serif", .points = 9.75, .bold = true};
inline constexpr ScrollDesign kChannelScroll{.min = 0, .max = 255, .smallChange = 1, .largeChange = 5, .value = 0};

inline constexpr FormDesign kMixerDesign{
    .name = "frmMain",
    .caption = "Color Configure",
    .background = 0x00000000,
    .twips = {2445, 3150, 7710, 1815},
    .resizable = false,
    .minButton = false,
    .maxButton = false,
    .showInTaskbar = false,
    // Each control in two lines, as its row of the design reads.
    // clang-format off
    .controls = {{
        {.kind = ControlKind::TextBox, .name = "txtColor", .twips = {1680, 1200, 4455, 495}, .tabIndex = 7,
         .background = kWindowTextColor, .accessibleName = "Mixed color"},
        {.kind = ControlKind::PushButton, .name = "cmdExit", .twips = {6360, 1200, 1215, 495}, .tabIndex = 6,
         .text = "E&xit"},
        {.kind = ControlKind::HScrollBar, .name = "HScroll3", .twips = {1680, 840, 5895, 255}, .tabIndex = 2,
         .scroll = kChannelScroll, .accessibleName = "Blue"},
        {.kind = ControlKind::HScrollBar, .name = "HScroll2", .twips = {1680, 480, 5895, 255}, .tabIndex = 1,
         .scroll = kChannelScroll, .accessibleName = "Green"},
        {.kind = ControlKind::HScrollBar, .name = "HScroll1", .twips = {1680, 120, 5895, 255}, .tabIndex = 0,
         .scroll = kChannelScroll, .accessibleName = "Red"},
        {.kind = ControlKind::Label, .name = "lblBlue", .twips = {120, 840, 1335, 255}, .tabIndex = 5,
         .text = "Blue: 0", .foreground = 0x00FF0000, .background = kButtonTextColor, .font = kCaptionFont},
        {.kind = ControlKind::Label, .name = "lblGreen", .twips = {120, 480, 1335, 255}, .tabIndex = 4,
         .text = "Green: 0", .foreground = 0x00008000, .background = kButtonTextColor, .font = kCaptionFont},
        {.kind = ControlKind::Label, .name = "lblRed", .twips = {120, 120, 1335, 255}, .tabIndex = 3,
         .text = "Red: 0", .foreground = 0x000000FF, .background = kButtonTextColor, .font = kCaptionFont},
    }},
    // clang-format on
};

// Where the named control stands in the design, for the window classes to hand back the
// controls they made. Evaluated by the compiler: a name the design lacks, or a control of
// another kind, does not compile.
consteval std::size_t ControlIndex(std::string_view name, ControlKind kind)
{
    for (std::size_t index = 0; index < kMixerDesign.controls.size(); ++index) {
        if (kMixerDesign.controls[index].name == name) {
            if (kMixerDesign.controls[index].kind != kind)
                throw "the design's control of that name is of another kind";
            return index;
        }
    }
    throw "the design has no control of that name";
}

// Where the platform tells a window's controls apart by an id (Win32's control ids), each
// control's id is the first id plus its place in the design. From 100 on, the ids keep clear of
// those the dialog manager gives the buttons it knows (IDOK, IDCANCEL and the rest).
inline constexpr int kFirstControlId = 100;

constexpr int ControlIdAt(std::size_t index)
{
    return kFirstControlId + static_cast<int>(index);
}

// The place in the design of the control with that id; none for an id that no control has.
constexpr std::optional<std::size_t> ControlIndexWithId(int id)
{
    if (id < kFirstControlId || id - kFirstControlId >= static_cast<int>(kMixerDesign.controls.size()))
        return std::nullopt;
    return static_cast<std::size_t>(id - kFirstControlId);
}
