// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

// The window's event procedures and its update routine, the same on every toolkit: each
// toolkit's frmmain.h declares the window with its controls, and its toolkit.h the operations
// used here (Position, SetBackColor, SetCaption, Unload, End).
#include "frmmain.h"

#include "color.h"
#include "toolkit.h"

void frmMain::DoColor()
{
    const ChannelValue red = Position(*HScroll1);
    const ChannelValue green = Position(*HScroll2);
    const ChannelValue blue = Position(*HScroll3);
    SetBackColor(*txtColor, MixColor(red, green, blue));
    SetCaption(*lblRed, ChannelCaption(kRedPrefix, red));
    SetCaption(*lblGreen, ChannelCaption(kGreenPrefix, green));
    SetCaption(*lblBlue, ChannelCaption(kBluePrefix, blue));
}

void frmMain::cmdExit_Click()
{
    Unload(*this);
    End();
}

void frmMain::HScroll1_Change()
{
    HScroll1_Scroll();
}

void frmMain::HScroll1_Scroll()
{
    DoColor();
}

void frmMain::HScroll2_Change()
{
    HScroll2_Scroll();
}

void frmMain::HScroll2_Scroll()
{
    DoColor();
}

void frmMain::HScroll3_Change()
{
    HScroll3_Scroll();
}

void frmMain::HScroll3_Scroll()
{
    DoColor();
}
