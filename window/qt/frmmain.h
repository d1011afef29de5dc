// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QWidget>

class HScrollBar;
class QLabel;
class QLineEdit;
class QPushButton;

// The mixer window. It is built from its design; every bar's notification ends in DoColor,
// which shows the mixed colour in the swatch and each channel's value in its caption.
class frmMain : public QWidget
{
    Q_OBJECT

public:
    explicit frmMain(QWidget *parent = nullptr);

private:
    void DoColor();
    void cmdExit_Click();
    void HScroll1_Change();
    void HScroll1_Scroll();
    void HScroll2_Change();
    void HScroll2_Scroll();
    void HScroll3_Change();
    void HScroll3_Scroll();

    QLineEdit *txtColor;
    QPushButton *cmdExit;
    HScrollBar *HScroll3;
    HScrollBar *HScroll2;
    HScrollBar *HScroll1;
    QLabel *lblBlue;
    QLabel *lblGreen;
    QLabel *lblRed;
};
