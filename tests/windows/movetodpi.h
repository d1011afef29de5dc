// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#pragma once

// The message the probe posts to the mixer window for the hook (movetodpi.cpp) to take in the
// window's own process: the window is to be told that it is now at the dots per inch in wParam.
inline constexpr wchar_t kMoveToDpiMessage[] = L"Color Configure tests: move to a monitor of another scale";
// The window properties in which the hook leaves, once it has told the window, the dots per inch
// and the width and height of the frame it suggested, for the probe to read.
inline constexpr wchar_t kMovedToDpiProperty[] = L"Color Configure tests: moved to dpi";
inline constexpr wchar_t kSuggestedWidthProperty[] = L"Color Configure tests: suggested width";
inline constexpr wchar_t kSuggestedHeightProperty[] = L"Color Configure tests: suggested height";
