// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#pragma once

// The message the probe posts to the mixer window for the hook (movetodpi.cpp) to take in the
// window's own process: the window is to be told that it is now at the dots per inch in wParam.
inline constexpr wchar_t kMoveToDpiMessage[] = L"Color Configure tests: move to a monitor of another scale";
