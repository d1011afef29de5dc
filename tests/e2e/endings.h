// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#pragma once

#include "session.h"

#include <QPoint>

// The ways a user ends either program, the Linux one and the Windows one under Wine, and what
// is seen of the ending from outside.
namespace e2e {

// Enter and Space press the control that has the focus.
enum class Ending { ExitClicked, AltX, AltF4, CloseRequest, CloseBox, SystemMenu, Enter, Space };

// Ends the program in the session so; exitButton is where Exit is on the screen.
void End(Session &session, QPoint exitButton, Ending ending);
// That the program ended by itself, with status 0 and saying nothing.
void VerifyEnded(Session &session);

} // namespace e2e
