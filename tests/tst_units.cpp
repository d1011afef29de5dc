// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "design.h"
#include "table.h"

#include <cstddef>
#include <optional>
#include <string>

// The design's units as the platforms meet them: twips in pixels at the usual scales, and the
// id each control is known by. The same test on Linux and, built for Windows, under Wine.
namespace {

struct Scale {
    const char *tag;
    int twips;
    int dpi;
    int pixels;
};

const Scale kScales[] = {
    {"one pixel at 96 dpi", 15, 96, 1},
    {"just under half a pixel rounds down", 7, 96, 0}, // 0.467
    {"just over half a pixel rounds up", 8, 96, 1},    // 0.533
    {"half a pixel rounds up", 6, 120, 1},             // 0.5
    {"swatch width at 96 dpi", 4455, 96, 297},
    {"window left at 96 dpi", 2445, 96, 163},
    {"bar height at 120 dpi", 255, 120, 21},      // 21.25
    {"window height at 120 dpi", 1815, 120, 151}, // 151.25
    {"caption width at 120 dpi", 1335, 120, 111}, // 111.25
    {"window left at 144 dpi", 2445, 144, 245},   // 244.5
    {"bar width at 144 dpi", 5895, 144, 590},     // 589.5
    {"bar height at 144 dpi", 255, 144, 26},      // 25.5
    {"swatch width at 192 dpi", 4455, 192, 594},
    {"bar width at 192 dpi", 5895, 192, 786},
    {"nothing is no pixels", 0, 192, 0},
};

} // namespace

int main()
{
    table::Runner test("tst_Units");

    test.run("twipsToPixels", kScales,
             [&](const Scale &scale) { TABLE_COMPARE(test, TwipsToPixels(scale.twips, scale.dpi), scale.pixels); });

    // Every control's id leads back to it, and the ids just outside the design's lead nowhere.
    test.run("controlIds", [&] {
        const std::size_t count = kMixerDesign.controls.size();
        for (std::size_t index = 0; index < count; ++index) {
            const std::optional<std::size_t> found = ControlIndexWithId(ControlIdAt(index));
            TABLE_VERIFY(test, found.has_value());
            TABLE_COMPARE(test, *found, index);
        }
        TABLE_COMPARE(test, ControlIdAt(0), kFirstControlId);
        TABLE_VERIFY(test, !ControlIndexWithId(kFirstControlId - 1));
        TABLE_VERIFY(test, !ControlIndexWithId(ControlIdAt(count)));
        TABLE_VERIFY(test, !ControlIndexWithId(0));
    });

    return test.finish();
}
