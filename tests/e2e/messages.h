// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#pragma once

namespace e2e {

// From now on a Qt message from another thread than the test's (D-Bus's, the late accessibility
// bus's) reaches Qt Test in the test's thread, in turn with its events; a fatal one at once.
// Qt Test 6.4 reads the patterns of QTest::failOnWarning in its message handler without a lock,
// while the test's thread adds them as each test function starts and frees them as it ends: a
// warning from another thread just then reads freed patterns and crashes. Called from
// initTestCase, once Qt Test has its handler.
void HandleMessagesInTestThread();

} // namespace e2e
