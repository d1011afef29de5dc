// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "frmmain.h"

#include "accessibility.h"
#include "color.h"
#include "design.h"
#include "hscrollbar.h"
#include "keys.h"
#include "textbox.h"
#include "toolkit.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <array>
#include <limits>
#include <utility>
#include <vector>

namespace {

// System colour 15, the face of buttons and frames.
constexpr ColorValue kButtonFace = 0x8000000F;

// CustomizeWindowHint turns off Qt's default title bar set, so the window gets just the buttons
// named here. Without it a design that has no minimise or maximise button could still be given
// one.
Qt::WindowFlags FrameFlags(const FormDesign &form)
{
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                            | Qt::WindowCloseButtonHint;
    if (form.minButton)
        flags |= Qt::WindowMinimizeButtonHint;
    if (form.maxButton)
        flags |= Qt::WindowMaximizeButtonHint;
    if (!form.resizable)
        flags |= Qt::MSWindowsFixedSizeDialogHint;
    return flags;
}

// The form becomes the control's parent and so its owner; callers must not delete what is
// returned. The widget class made for each kind must match the casts in the constructor below.
QWidget *CreateControl(const ControlDesign &design, QWidget &form)
{
    // Stays null for a kind with no case in the switch, and is dereferenced right after it, so a
    // new ControlKind needs its case here.
    QWidget *control = nullptr;
    switch (design.kind) {
    case ControlKind::TextBox: {
        auto *box = new TextBox(ToQString(design.text), &form);
        // QLineEdit stops at 32767 characters by default, which would cut a longer text typed or
        // pasted.
        box->setMaxLength(std::numeric_limits<int>::max());
        control = box;
        break;
    }
    case ControlKind::PushButton: {
        auto *button = new QPushButton(ToQString(design.text), &form);
        // Enter presses the focused button, as on the desktops and the design's platform; Qt
        // does so by itself only in dialogs.
        button->setAutoDefault(true);
        AcceptShiftedAccessKey(*button);
        control = button;
        break;
    }
    case ControlKind::HScrollBar: {
        auto *bar = new HScrollBar(&form);
        // The range goes before the value because Qt clamps a value to the range in force. A new
        // bar runs from 0 to 99, so a value of 200 set first would be stored as 99.
        bar->setRange(design.scroll->min, design.scroll->max);
        bar->setSingleStep(design.scroll->smallChange);
        bar->setPageStep(design.scroll->largeChange);
        bar->setValue(design.scroll->value);
        control = bar;
        break;
    }
    case ControlKind::Label: {
        auto *label = new QLabel(ToQString(design.text), &form);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        control = label;
        break;
    }
    }
    control->setObjectName(ToQString(design.name));
    // A control that takes no focus (a label) gets no keys.
    if (control->focusPolicy() != Qt::NoFocus)
        OpenContextMenuOnShiftF10(*control);
    control->setGeometry(TwipsToPixels(design.twips, form));
    // The form's background is the form's alone: the controls keep the platform's face of
    // buttons and frames, the palette's window colour, which styles shade their frames from.
    SetColor(*control, QPalette::Window, kButtonFace);
    if (design.foreground)
        SetColor(*control, control->foregroundRole(), *design.foreground);
    // A label does not paint its own background, so the colour would stay unseen without the fill.
    if (design.background) {
        SetBackColor(*control, *design.background);
        control->setAutoFillBackground(true);
    }
    if (design.font)
        control->setFont(ToQFont(*design.font));
    if (!design.accessibleName.empty())
        control->setAccessibleName(ToQString(design.accessibleName));
    return control;
}

} // namespace

frmMain::frmMain(QWidget *parent)
    : QWidget(parent, FrameFlags(kMixerDesign))
{
    // The design's place is measured from the primary screen's top-left, where the design's
    // platform has the origin of its screen coordinates, and its size at that screen's scale.
    setScreen(QGuiApplication::primaryScreen());
    setObjectName(ToQString(kMixerDesign.name));
    ServeScreenReaders(*this);
    setWindowTitle(ToQString(kMixerDesign.caption));
    SetColor(*this, backgroundRole(), kMixerDesign.background);
    setAutoFillBackground(true);
    FollowPalette(*this);

    std::array<QWidget *, kMixerDesign.controls.size()> made{};
    std::vector<std::pair<int, QWidget *>> tabOrder;
    for (std::size_t index = 0; index < made.size(); ++index) {
        const ControlDesign &design = kMixerDesign.controls[index];
        made[index] = CreateControl(design, *this);
        if (made[index]->focusPolicy() & Qt::TabFocus)
            tabOrder.emplace_back(design.tabIndex, made[index]);
    }
    std::ranges::sort(tabOrder, {}, &std::pair<int, QWidget *>::first);
    for (std::size_t i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1].second, tabOrder[i].second);
    tabOrder.front().second->setFocus();

    txtColor = static_cast<QLineEdit *>(made[ControlIndex("txtColor", ControlKind::TextBox)]);
    cmdExit = static_cast<QPushButton *>(made[ControlIndex("cmdExit", ControlKind::PushButton)]);
    HScroll3 = static_cast<HScrollBar *>(made[ControlIndex("HScroll3", ControlKind::HScrollBar)]);
    HScroll2 = static_cast<HScrollBar *>(made[ControlIndex("HScroll2", ControlKind::HScrollBar)]);
    HScroll1 = static_cast<HScrollBar *>(made[ControlIndex("HScroll1", ControlKind::HScrollBar)]);
    lblBlue = static_cast<QLabel *>(made[ControlIndex("lblBlue", ControlKind::Label)]);
    lblGreen = static_cast<QLabel *>(made[ControlIndex("lblGreen", ControlKind::Label)]);
    lblRed = static_cast<QLabel *>(made[ControlIndex("lblRed", ControlKind::Label)]);

    connect(HScroll1, &HScrollBar::Change, this, &frmMain::HScroll1_Change);
    connect(HScroll1, &HScrollBar::Scroll, this, &frmMain::HScroll1_Scroll);
    connect(HScroll2, &HScrollBar::Change, this, &frmMain::HScroll2_Change);
    connect(HScroll2, &HScrollBar::Scroll, this, &frmMain::HScroll2_Scroll);
    connect(HScroll3, &HScrollBar::Change, this, &frmMain::HScroll3_Change);
    connect(HScroll3, &HScrollBar::Scroll, this, &frmMain::HScroll3_Scroll);
    connect(cmdExit, &QPushButton::clicked, this, &frmMain::cmdExit_Click);

    QRect client = TwipsToPixels(kMixerDesign.twips, *this);
    client.translate(screen()->geometry().topLeft());
    setGeometry(client);
    if (!kMixerDesign.resizable) {
        setFixedSize(client.size());
        KeepDesignSize(*this);
    }
    if (!kMixerDesign.showInTaskbar)
        KeepOutOfTaskbar(*this);
}
