// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "inputrows.h"

#include <QList>

#include <X11/keysym.h>

namespace e2e {

namespace {

struct ClickRow {
    const char *tag;
    int channel;
    int from;
    BarPart part;
    int to;
    int dpi;
};

// An arrow moves one small step, the track one large step towards the click; at twice the
// scale the bars' parts are where the doubled design puts them.
const ClickRow kClickRows[] = {
    {"red right arrow from 0", 1, 0, BarPart::RightArrow, 1, 96},
    {"green left arrow from 250", 2, 250, BarPart::LeftArrow, 249, 96},
    {"blue right arrow at 255 stays", 3, 255, BarPart::RightArrow, 255, 96},
    {"red left arrow at 0 stays", 1, 0, BarPart::LeftArrow, 0, 96},
    {"red track right of the thumb at 253 stops at 255", 1, 253, BarPart::TrackRightOfThumb, 255, 96},
    {"green track right of the thumb from 0", 2, 0, BarPart::TrackRightOfThumb, 5, 96},
    {"blue track left of the thumb from 250", 3, 250, BarPart::TrackLeftOfThumb, 245, 96},
    {"192 dpi: green right arrow from 0", 2, 0, BarPart::RightArrow, 1, 192},
    {"192 dpi: red track right of the thumb at 253", 1, 253, BarPart::TrackRightOfThumb, 255, 192},
};

struct KeyRow {
    const char *tag;
    int channel;
    QList<quint32> keys;
    int value;
    bool mixed = true; // whether a key moved the bar: a bar raises Change only when it moves
};

const KeyRow kKeyRows[] = {
    {"red: Right", 1, {XK_Right}, 1},
    {"red: Down", 1, {XK_Down}, 1},
    {"red: Right, Right, Left", 1, {XK_Right, XK_Right, XK_Left}, 1},
    {"red: Left at 0 stays", 1, {XK_Left}, 0, false},
    {"green: Page Down twice", 2, {XK_Next, XK_Next}, 10},
    {"green: Page Down, Page Up", 2, {XK_Next, XK_Next, XK_Prior}, 5},
    {"blue: End", 3, {XK_End}, 255},
    {"blue: End, Up", 3, {XK_End, XK_Up}, 254},
    {"blue: End, Home", 3, {XK_End, XK_Home}, 0},
};

} // namespace

std::string BarName(int channel)
{
    return "HScroll" + std::to_string(channel);
}

void AddClickRows()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("from");
    QTest::addColumn<BarPart>("part");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<bool>("mixed");
    // The bar moves to from, and then by the click, only where either differs from where it was.
    for (const ClickRow &row : kClickRows)
        QTest::newRow(row.tag) << row.channel << row.from << row.part << row.to << row.dpi
                               << (row.from != 0 || row.to != row.from);
}

void AddKeyRows()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<QList<quint32>>("keys");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("mixed");
    for (const KeyRow &row : kKeyRows)
        QTest::newRow(row.tag) << row.channel << row.keys << row.value << row.mixed;
}

QByteArray MebibyteLine()
{
    QByteArray text;
    while (text.size() < 1 << 20)
        text += "Color Configure mixes 0123456789 ";
    text.truncate(1 << 20);
    return text;
}

} // namespace e2e
