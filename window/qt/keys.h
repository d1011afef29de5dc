// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT
#pragma once

class QAbstractButton;
class QWidget;

// Keys of the design's platform that Qt's controls lack, each given to the control itself.

// The button's access key works with Shift held too (Alt+Shift+X), as access keys do there.
void AcceptShiftedAccessKey(QAbstractButton &button);

// Shift+F10 opens the control's context menu, as the Menu key does.
void OpenContextMenuOnShiftF10(QWidget &control);
