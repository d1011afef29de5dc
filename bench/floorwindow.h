// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QWidget>

// The floor the toolkit sets: the mixer's eight controls with the same places, texts, colours
// and fonts, and no code behind them. Whatever the mixer costs beyond this window is ours.
class FloorWindow : public QWidget
{
    Q_OBJECT

public:
    explicit FloorWindow(QWidget *parent = nullptr);
};
