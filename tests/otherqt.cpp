// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

// Preloaded into the program, it makes the Qt libraries tell another version than the one the
// program was built against, as an upgraded or an older Qt does.
extern "C" const char *qVersion()
{
    return "6.99.0";
}
