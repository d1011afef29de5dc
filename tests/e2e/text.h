// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QString>

namespace e2e {

// A name the harness gives as a C string (a D-Bus name, an environment variable), or any other
// text in Latin-1, as Qt takes it.
inline QString Text(const char *text)
{
    return QString::fromLatin1(text);
}

} // namespace e2e
