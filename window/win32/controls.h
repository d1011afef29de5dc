// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#pragma once

#include "accessibility.h"
#include "color.h"
#include "design.h"
#include "toolkit.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>

// The window's controls on the platform's own: an EDIT for the swatch, a BUTTON, SCROLLBARs
// and STATICs. Each keeps the colours the design gives it, and is laid out by the form at the
// window's dots per inch, in its place and with its text in the design's font; the form tells
// the control its colours when it asks (WM_CTLCOLOR...) and hands each its notifications.
class Control
{
public:
    // Made where the form lays it out at its dots per inch (LayOut), not before.
    Control(const ControlDesign &design, HWND form, int id);
    Control(const Control &) = delete;
    Control &operator=(const Control &) = delete;
    virtual ~Control();

    HWND handle() const { return handle_; }
    // Puts the control in the design's place at the dots per inch, and shows its text, if it
    // shows any, in the design's font from fonts, which are made for the same dots per inch.
    void LayOut(int dpi, Fonts &fonts);
    // Sets the text and background colours of the device context the control paints on; the
    // brush to fill its background with, or null for the platform's own.
    HBRUSH SetColors(HDC dc) const;
    // A WM_COMMAND or WM_HSCROLL notification from the control; most controls ignore them.
    virtual void Notify(int code);
    // The mouse's button goes down on the control, before the platform handles it; most
    // controls leave that to the platform.
    virtual void Press();

protected:
    void SetBackColor(ColorValue color);
    std::optional<ColorValue> BackColor() const { return background_; }
    // Has a screen reader hear the description too, asked each time it asks.
    void Describe(std::function<std::wstring()> description);

private:
    static LRESULT CALLBACK Subclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                     DWORD_PTR data);

    const ControlDesign &design_;
    HWND handle_;
    std::optional<ColorValue> foreground_;
    std::optional<ColorValue> background_;
    // The design's accessible name, and the description the control gives.
    std::shared_ptr<AccessibleText> accessible_;
};

// Describes the colour it shows to a screen reader, and tells it of each change.
class TextBox : public Control
{
public:
    TextBox(const ControlDesign &design, HWND form, int id);
    void SetBackColor(ColorValue color);
};

class Label : public Control
{
public:
    using Control::Control;
};

// Raises Click when pressed: by the mouse, Space, Enter while it has the focus, or its access key.
class PushButton : public Control
{
public:
    using Control::Control;
    void Notify(int code) override;

    std::function<void()> Click;
};

// The platform's scroll bar leaves moving to its owner: this one moves itself within its range
// and raises the design's two notifications, Change once the position has changed (arrow,
// track, key, or the release of a dragged thumb) and Scroll while the thumb is dragged, with
// the position already at the thumb.
class ScrollBar : public Control
{
public:
    ScrollBar(const ControlDesign &design, HWND form, int id);
    ChannelValue Position() const;
    void Notify(int code) override;
    void Press() override;

    std::function<void()> Change;
    std::function<void()> Scroll;

private:
    void MoveTo(int position);
    // A small or large step: from a key, or from the mouse on an arrow or the track, where
    // the platform repeats it while the button is held.
    void Step(int position);

    ScrollDesign range_;
    std::optional<int> positionAtPress_; // while the thumb is dragged
    bool pressed_ = false;               // from the mouse's first step on an arrow or the track to its next press
};

// Makes the control of the design's kind.
std::unique_ptr<Control> CreateControl(const ControlDesign &design, HWND form, int id);
