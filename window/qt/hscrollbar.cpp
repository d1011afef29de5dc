// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "hscrollbar.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionFocusRect>
#include <QStyleOptionSlider>

#include <algorithm>
#include <iterator>

namespace {

struct KeyAction {
    int key;
    QAbstractSlider::SliderAction action;
};

// A desktop scroll bar moves towards 0 on Left, Up and Page Up, towards 255 on Right, Down and
// Page Down. Qt 6.4's horizontal QScrollBar reverses Left and Right: it maps them, like Up and
// Page Up, through invertedControls, which QScrollBar turns on; other Qt versions map them
// otherwise, so every key is set here.
constexpr KeyAction kKeyActions[] = {
    {Qt::Key_Left, QAbstractSlider::SliderSingleStepSub},  {Qt::Key_Up, QAbstractSlider::SliderSingleStepSub},
    {Qt::Key_Right, QAbstractSlider::SliderSingleStepAdd}, {Qt::Key_Down, QAbstractSlider::SliderSingleStepAdd},
    {Qt::Key_PageUp, QAbstractSlider::SliderPageStepSub},  {Qt::Key_PageDown, QAbstractSlider::SliderPageStepAdd},
    {Qt::Key_Home, QAbstractSlider::SliderToMinimum},      {Qt::Key_End, QAbstractSlider::SliderToMaximum},
};

// Some styles jump the thumb to a left click on the track; the design's track click moves one
// large step towards the click.
class PageStepTrackStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_ScrollBar_LeftClickAbsolutePosition)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// One proxy for all bars, owned by the application so that it outlives every widget using it.
QStyle *TrackStyle()
{
    static QPointer<PageStepTrackStyle> style;
    if (!style) {
        style = new PageStepTrackStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

} // namespace

HScrollBar::HScrollBar(QWidget *parent)
    : QScrollBar(Qt::Horizontal, parent)
{
    setStyle(TrackStyle());
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractSlider::valueChanged, this, &HScrollBar::valueMoved);
    connect(this, &QAbstractSlider::sliderPressed, this, [this] { valueAtPress = value(); });
    connect(this, &QAbstractSlider::sliderReleased, this, [this] {
        if (value() != valueAtPress)
            emit Change();
    });
}

void HScrollBar::valueMoved()
{
    if (isSliderDown())
        emit Scroll();
    else
        emit Change();
}

void HScrollBar::keyPressEvent(QKeyEvent *event)
{
    // Keys pressed with Alt are the window's, not the bar's, on a desktop scroll bar.
    if (event->modifiers() & Qt::AltModifier) {
        event->ignore();
        return;
    }
    const auto *found = std::find_if(std::begin(kKeyActions), std::end(kKeyActions),
                                     [event](const KeyAction &entry) { return entry.key == event->key(); });
    if (found == std::end(kKeyActions)) {
        event->ignore();
        return;
    }
    triggerAction(found->action);
}

void HScrollBar::paintEvent(QPaintEvent *event)
{
    QScrollBar::paintEvent(event);
    if (!hasFocus())
        return;
    // Most styles draw no focus on a scroll bar; mark the thumb, as a desktop scroll bar does,
    // also when the focus came by mouse or at start rather than by the keyboard.
    QStyleOptionSlider bar;
    initStyleOption(&bar);
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.state |= QStyle::State_KeyboardFocusChange;
    focus.rect =
        style()->subControlRect(QStyle::CC_ScrollBar, &bar, QStyle::SC_ScrollBarSlider, this).adjusted(2, 2, -2, -2);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
}
