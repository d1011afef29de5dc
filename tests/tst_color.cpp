// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "color.h"
#include "table.h"

#include <limits>
#include <string>

// The colour core, the same test on Linux and, built for Windows, under Wine: it needs no
// toolkit, so it uses none.
namespace {

// One row holds three channels and what must come of them. The channels are plain int; the test
// body casts them to ChannelValue for the mix and the captions but hands them to ColorDescription
// as they are.
struct Mix {
    const char *tag;
    int red;
    int green;
    int blue;
    ColorValue color;
    const char *redCaption;
    const char *greenCaption;
    const char *blueCaption;
    const char *description; // what a screen reader reads of the colour
};

// The expected colour is red + 256 * green + 65536 * blue. So 1, 2, 3 gives 1 + 512 + 196608 =
// 197121, and 10, 128, 200 gives the bytes 0A, 80 and C8 from the lowest up, 0x00C8800A.
const Mix kMixes[] = {
    {"black, the opening captions", 0, 0, 0, 0x00000000u, "Red: 0", "Green: 0", "Blue: 0", "red 0, green 0, blue 0"},
    {"white", 255, 255, 255, 0x00FFFFFFu, "Red: 255", "Green: 255", "Blue: 255", "red 255, green 255, blue 255"},
    {"pure red sits in the low byte", 255, 0, 0, 0x000000FFu, "Red: 255", "Green: 0", "Blue: 0",
     "red 255, green 0, blue 0"},
    {"pure green", 0, 255, 0, 0x0000FF00u, "Red: 0", "Green: 255", "Blue: 0", "red 0, green 255, blue 0"},
    {"pure blue sits in the third byte", 0, 0, 255, 0x00FF0000u, "Red: 0", "Green: 0", "Blue: 255",
     "red 0, green 0, blue 255"},
    {"1, 2, 3 is 197121", 1, 2, 3, 197121u, "Red: 1", "Green: 2", "Blue: 3", "red 1, green 2, blue 3"},
    {"single digits have no padding", 7, 8, 9, 0x00090807u, "Red: 7", "Green: 8", "Blue: 9", "red 7, green 8, blue 9"},
    {"green dragged to 128", 10, 128, 200, 0x00C8800Au, "Red: 10", "Green: 128", "Blue: 200",
     "red 10, green 128, blue 200"},
    {"one below the top of each channel", 254, 254, 254, 0x00FEFEFEu, "Red: 254", "Green: 254", "Blue: 254",
     "red 254, green 254, blue 254"},
};

// Values outside 0..255 never come from the bars; they are clamped, so no channel can spill
// into its neighbour or turn a plain colour into a system-colour reference.
struct Clamp {
    const char *tag;
    int value;
    int clamped;
};

// The two extremes come from ChannelValue itself, so the cast in the test body keeps their value.
const Clamp kClamps[] = {
    {"just below the range", -1, 0},
    {"most negative", int(std::numeric_limits<ChannelValue>::min()), 0},
    {"just above the range", 256, 255},
    {"most positive", int(std::numeric_limits<ChannelValue>::max()), 255},
};

} // namespace

int main()
{
    table::Runner test("tst_Color");

    test.run("mixAndCaptions", kMixes, [&](const Mix &mix) {
        const auto r = ChannelValue(mix.red), g = ChannelValue(mix.green), b = ChannelValue(mix.blue);
        TABLE_COMPARE(test, MixColor(r, g, b), mix.color);
        // A mix must stay a plain colour: even white, 0x00FFFFFF, may not read as a reference such
        // as 0x80000008.
        TABLE_VERIFY(test, !IsSystemColor(MixColor(r, g, b)));
        TABLE_COMPARE(test, ChannelCaption(kRedPrefix, r), std::string(mix.redCaption));
        TABLE_COMPARE(test, ChannelCaption(kGreenPrefix, g), std::string(mix.greenCaption));
        TABLE_COMPARE(test, ChannelCaption(kBluePrefix, b), std::string(mix.blueCaption));
        // The way back starts from the table's colour and not from the result of MixColor, so two
        // matching mistakes in mixing and splitting can't cancel out.
        const ColorChannels channels = ChannelsOf(mix.color);
        TABLE_COMPARE(test, channels.red, r);
        TABLE_COMPARE(test, channels.green, g);
        TABLE_COMPARE(test, channels.blue, b);
        TABLE_COMPARE(test, ColorDescription(mix.red, mix.green, mix.blue), std::string(mix.description));
    });

    // One channel at a time takes the bad value while the others are 0, so a spill shows.
    // Unclamped, 256 in red would be 0x100, which is green 1; clamped it is 0xFF, and the same
    // value in green gives 0xFF00, in blue 0xFF0000.
    test.run("outOfRangeIsClamped", kClamps, [&](const Clamp &clamp) {
        const auto v = ChannelValue(clamp.value);
        const auto c = ColorValue(clamp.clamped);
        TABLE_COMPARE(test, MixColor(v, 0, 0), c);
        TABLE_COMPARE(test, MixColor(0, v, 0), c << 8);
        TABLE_COMPARE(test, MixColor(0, 0, v), c << 16);
        TABLE_COMPARE(test, ChannelCaption(kGreenPrefix, v), "Green: " + std::to_string(clamp.clamped));
    });

    // The index is what remains beside the top bit: 0x12 is 18. There is no table here, so this
    // runs and counts as a single row.
    test.run("systemColorReference", [&] {
        TABLE_VERIFY(test, IsSystemColor(0x80000008u));
        TABLE_COMPARE(test, SystemColorIndex(0x80000008u), 8);
        TABLE_COMPARE(test, SystemColorIndex(0x80000012u), 18);
        TABLE_VERIFY(test, !IsSystemColor(0x00FFFFFFu));
    });

    // The count of failed rows becomes the exit status, so zero means success.
    return test.finish();
}
