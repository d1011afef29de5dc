// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#pragma once

// Where the program cannot start, or loses its display, Qt aborts with a core dump or exits
// from under its own threads; the program leaves instead with a failure status and one line
// that says what failed.

// From here until RunWithMessages(), what Qt says is held back: while the platform starts,
// it may be the first half of the news that no platform could start.
void HoldStartupMessages();

// Passes the held messages on to Qt's own handler and watches the rest for the loss of the
// display.
void RunWithMessages();
