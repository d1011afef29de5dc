// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#pragma once

// The buses of a session: a D-Bus session bus of its own, and the accessibility bus that its
// launcher starts and tells of there (or the stand-in of lateaccessibilitybus.h tells, late).
namespace e2e {

// Where a desktop's programs ask for the accessibility bus, on the session bus, and the status
// a screen reader sets there.
inline constexpr auto kAccessibilityBusService = "org.a11y.Bus";
inline constexpr auto kAccessibilityBusPath = "/org/a11y/bus";
inline constexpr auto kAccessibilityStatus = "org.a11y.Status";
inline constexpr auto kProperties = "org.freedesktop.DBus.Properties";

} // namespace e2e
