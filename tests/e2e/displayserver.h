// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>
#include <QString>

// The display server of a session: Xvfb on an X display number that the session holds for
// itself, or weston's headless Wayland compositor; a desktop's compositor is a window manager's
// business (windowmanagers.h).
namespace e2e {

enum class DisplayServer { X11, Wayland };

// The lock file by which an X server claims its display number.
QByteArray LockFile(int number);
// What an X client meets on the display's sockets, the abstract one first and then the file, as
// libxcb tries them: why a client found no server.
QString ClientSees(int number);

} // namespace e2e
