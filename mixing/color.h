// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// One colour channel's value: the position type of the window's scroll bars, 0..255 in use.
using ChannelValue = std::int16_t;

// A colour as the window's design writes it: either a plain colour 0x00BBGGRR (red in the
// low byte) or, with the top bit set, a reference to a system colour whose index is the low byte.
using ColorValue = std::uint32_t;

inline constexpr ColorValue kSystemColorFlag = 0x80000000u;
inline constexpr ChannelValue kChannelMin = 0;
inline constexpr ChannelValue kChannelMax = 255;

inline constexpr std::string_view kRedPrefix = "Red: ";
inline constexpr std::string_view kGreenPrefix = "Green: ";
inline constexpr std::string_view kBluePrefix = "Blue: ";

// Packs three channels into a plain colour: red + 256 * green + 65536 * blue.
// A value outside 0..255 is first clamped into it, so the result is always a plain colour
// and one channel can never spill into another.
ColorValue MixColor(ChannelValue red, ChannelValue green, ChannelValue blue);

// A plain colour's three channels, each 0..255: what MixColor packs, taken apart again.
struct ColorChannels {
    ChannelValue red;
    ChannelValue green;
    ChannelValue blue;
};
constexpr ColorChannels ChannelsOf(ColorValue color)
{
    return {static_cast<ChannelValue>(color & 0xFFu), static_cast<ChannelValue>((color >> 8) & 0xFFu),
            static_cast<ChannelValue>((color >> 16) & 0xFFu)};
}

// The prefix followed by the value in plain decimal digits ("Red: 7"). The value is clamped
// to 0..255 like MixColor's, so a caption never shows a sign or more than three digits.
std::string ChannelCaption(std::string_view prefix, ChannelValue value);

// A colour's red, green and blue in words, as a screen reader reads them on every platform:
// "red 10, green 128, blue 200".
std::string ColorDescription(int red, int green, int blue);

constexpr bool IsSystemColor(ColorValue color)
{
    return (color & kSystemColorFlag) != 0;
}
constexpr int SystemColorIndex(ColorValue color)
{
    return static_cast<int>(color & 0xFFu);
}
