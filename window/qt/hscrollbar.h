// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QScrollBar>

// A horizontal scroll bar that speaks the design's two notifications, whatever the style:
// Change once the position has changed (arrow, track, key, wheel, or the release of a dragged
// thumb) and Scroll while the thumb is dragged, with value() already at the thumb. It takes
// focus, shows it, and maps the keys as a desktop scroll-bar control does.
class HScrollBar : public QScrollBar
{
    Q_OBJECT

public:
    explicit HScrollBar(QWidget *parent = nullptr);

signals:
    void Change();
    void Scroll();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void valueMoved();

    int valueAtPress = 0;
};
