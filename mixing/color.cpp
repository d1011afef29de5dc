// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "color.h"

#include <algorithm>

namespace {

// Builds the packed colour and the texts shown or read out for it, with one shared clamp behind
// the packing and the captions.
ColorValue Clamped(ChannelValue value)
{
    return static_cast<ColorValue>(std::clamp(value, kChannelMin, kChannelMax));
}

} // namespace

ColorValue MixColor(ChannelValue red, ChannelValue green, ChannelValue blue)
{
    // With 10, 128 and 200 this is 10 + 32768 + 13107200 = 13139978, or 0x00C8800A.
    return Clamped(red) + 256u * Clamped(green) + 65536u * Clamped(blue);
}

std::string ChannelCaption(std::string_view prefix, ChannelValue value)
{
    std::string caption(prefix);
    caption += std::to_string(Clamped(value));
    return caption;
}

std::string ColorDescription(int red, int green, int blue)
{
    // Unlike ChannelCaption, this writes the numbers as given, without clamping.
    return "red " + std::to_string(red) + ", green " + std::to_string(green) + ", blue " + std::to_string(blue);
}
