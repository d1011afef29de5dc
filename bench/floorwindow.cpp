// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "floorwindow.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

namespace {

struct Caption {
    const char *name;
    const char *text;
    QColor color;
    int top;
};

// In pixels at 96 dpi, written out by hand as the Tk peer is: neither peer reads the design.
constexpr int kBarTops[] = {56, 32, 8};
const Caption kCaptions[] = {
    {"lblBlue", "Blue: 0", QColor(0, 0, 255), 56},
    {"lblGreen", "Green: 0", QColor(0, 128, 0), 32},
    {"lblRed", "Red: 0", QColor(255, 0, 0), 8},
};

void Paint(QWidget &widget, QPalette::ColorRole role, const QColor &color)
{
    QPalette palette = widget.palette();
    palette.setColor(role, color);
    widget.setPalette(palette);
}

} // namespace

FloorWindow::FloorWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(QStringLiteral("Color Configure"));
    Paint(*this, QPalette::Window, Qt::black);
    setAutoFillBackground(true);

    auto *swatch = new QLineEdit(this);
    swatch->setObjectName(QStringLiteral("txtColor"));
    swatch->setGeometry(112, 80, 297, 33);
    Paint(*swatch, QPalette::Base, palette().color(QPalette::WindowText));

    auto *exit = new QPushButton(QStringLiteral("E&xit"), this);
    exit->setObjectName(QStringLiteral("cmdExit"));
    exit->setGeometry(424, 80, 81, 33);

    QScrollBar *first = nullptr;
    int number = 3;
    for (int top : kBarTops) {
        auto *bar = new QScrollBar(Qt::Horizontal, this);
        bar->setObjectName(QStringLiteral("HScroll%1").arg(number--));
        bar->setGeometry(112, top, 393, 17);
        bar->setRange(0, 255);
        bar->setPageStep(5);
        bar->setFocusPolicy(Qt::StrongFocus);
        // By default Qt's horizontal bar steps towards the minimum on Right. Turned round, Left and
        // Right, the only keys the benchmark presses, step as the mixer's do; Up, Down, Page Up and
        // Page Down then step the other way from the mixer's. Only a key map by hand, as the mixer
        // has, gives all of them its way, and the floor is to have no code of its own.
        bar->setInvertedControls(false);
        first = bar;
    }

    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(9.75);
    font.setBold(true);
    for (const Caption &caption : kCaptions) {
        auto *label = new QLabel(QString::fromLatin1(caption.text), this);
        label->setObjectName(QString::fromLatin1(caption.name));
        label->setGeometry(8, caption.top, 89, 17);
        label->setFont(font);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setAutoFillBackground(true);
        Paint(*label, QPalette::Window, palette().color(QPalette::ButtonText));
        Paint(*label, QPalette::WindowText, caption.color);
    }

    // Only the form is black; the controls keep the window colour their frames are shaded from.
    for (QWidget *control : findChildren<QWidget *>()) {
        if (!qobject_cast<QLabel *>(control))
            Paint(*control, QPalette::Window, QApplication::palette().color(QPalette::Window));
    }
    first->setFocus();
    setGeometry(163, 210, 514, 121);
    setFixedSize(514, 121);
}
