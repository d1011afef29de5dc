// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <xcb/xcb.h>

namespace e2e {

// An output as the X server tells its programs of it: a RandR monitor.
struct XMonitor {
    QRect geometry;
    bool primary = false;
    friend bool operator==(const XMonitor &, const XMonitor &) = default;
};
// "1920x1080+0+0", and "1920x1080+0+0 primary, ...", for a failure message.
QString Described(const QRect &rect);
QString Described(const QList<XMonitor> &monitors);

// The windows of the session's X server as the test reads them through a connection of its
// own: their properties, places, pictures and focus.
class XWindows
{
public:
    // The test's own connection to the X server.
    xcb_connection_t *connection() const { return connection_; }
    xcb_window_t root() const { return root_; }

    xcb_atom_t atom(const char *name) const;
    QString atomName(xcb_atom_t atom) const;
    // A property's raw bytes; empty when the window lacks it.
    QByteArray property(xcb_window_t window, const char *name) const;
    // A property of 32-bit items (CARDINAL, ATOM, WINDOW, WM_SIZE_HINTS, ...).
    QList<quint32> property32(xcb_window_t window, const char *name) const;
    // A window's inside, in screen coordinates.
    QRect screenGeometry(xcb_window_t window) const;
    // The X server's outputs as its programs see them, RandR's monitors, by place.
    QList<XMonitor> monitors() const;
    // Asks the window manager to move the window's inside there, in screen coordinates, as the end
    // of a drag of its title bar leaves it.
    void move(xcb_window_t window, QPoint topLeft) const;
    // What the screen shows there as it is, under a compositing manager the manager's picture.
    QImage grabScreen(const QRect &screenRect) const;
    // Whether a compositing manager draws what the screen shows, so that the screen's pixels are
    // its picture of the windows rather than theirs.
    bool composited() const;
    // Whether the window manager has made the window active and the X server gives it the keys.
    bool hasKeyboard(xcb_window_t window) const;

protected:
    // The pixels of the window or pixmap in the rectangle, in its own coordinates.
    QImage image(xcb_drawable_t drawable, const QRect &area) const;

    xcb_connection_t *connection_ = nullptr;
    xcb_window_t root_ = XCB_NONE;
};

} // namespace e2e
