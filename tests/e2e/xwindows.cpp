// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "xwindows.h"

#include "session.h"
#include "xcbreply.h"

#include <QColor>
#include <QElapsedTimer>
#include <QPoint>
#include <QTest>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include <xcb/randr.h>

namespace e2e {

namespace {

// Where and by how many pixels two pictures of the same rectangle differ, for a failure message.
QString Difference(const QImage &screen, const QImage &own)
{
    if (screen.isNull() || own.isNull() || screen.size() != own.size())
        return QStringLiteral("no picture to compare (the screen's %1x%2, the window's %3x%4)")
            .arg(screen.width())
            .arg(screen.height())
            .arg(own.width())
            .arg(own.height());
    QRect where;
    QPoint first;
    int pixels = 0;
    for (int y = 0; y < screen.height(); ++y) {
        for (int x = 0; x < screen.width(); ++x) {
            if (screen.pixel(x, y) == own.pixel(x, y))
                continue;
            if (pixels++ == 0)
                first = {x, y};
            where |= QRect(x, y, 1, 1);
        }
    }
    return QStringLiteral("%1 of its %2x%3 pixels differ, within %4,%5 %6x%7 of it (at %8,%9 the screen shows %10, "
                          "the window %11)")
        .arg(pixels)
        .arg(screen.width())
        .arg(screen.height())
        .arg(where.x())
        .arg(where.y())
        .arg(where.width())
        .arg(where.height())
        .arg(first.x())
        .arg(first.y())
        .arg(QColor(screen.pixel(first)).name(), QColor(own.pixel(first)).name());
}

} // namespace

xcb_atom_t XWindows::atom(const char *name) const
{
    const auto reply = Owned(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QString XWindows::atomName(xcb_atom_t atom) const
{
    const auto reply = Owned(xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, atom), nullptr));
    if (!reply)
        return {};
    return QString::fromLatin1(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
}

QByteArray XWindows::property(xcb_window_t window, const char *name) const
{
    const auto reply = Owned(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20),
        nullptr));
    if (!reply)
        return {};
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

QList<quint32> XWindows::property32(xcb_window_t window, const char *name) const
{
    const QByteArray bytes = property(window, name);
    QList<quint32> items(bytes.size() / qsizetype(sizeof(quint32)));
    // An empty list has no storage, and memcpy may not be given a null pointer even for 0 bytes.
    if (!items.isEmpty())
        std::memcpy(items.data(), bytes.constData(), std::size_t(items.size()) * sizeof(quint32));
    return items;
}

QRect XWindows::screenGeometry(xcb_window_t window) const
{
    const auto geometry = Owned(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    const auto origin = Owned(xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr));
    if (!geometry || !origin)
        return {};
    return {origin->dst_x, origin->dst_y, geometry->width, geometry->height};
}

QString Described(const QRect &rect)
{
    return QStringLiteral("%1x%2+%3+%4").arg(rect.width()).arg(rect.height()).arg(rect.x()).arg(rect.y());
}

QString Described(const QList<XMonitor> &monitors)
{
    QStringList text;
    for (const XMonitor &monitor : monitors)
        text << Described(monitor.geometry) + (monitor.primary ? QStringLiteral(" primary") : QString());
    return text.isEmpty() ? QStringLiteral("none") : text.join(QStringLiteral(", "));
}

QList<XMonitor> XWindows::monitors() const
{
    const auto monitors =
        Owned(xcb_randr_get_monitors_reply(connection_, xcb_randr_get_monitors(connection_, root_, 1), nullptr));
    QList<XMonitor> told;
    if (!monitors)
        return told;
    for (auto each = xcb_randr_get_monitors_monitors_iterator(monitors.get()); each.rem > 0;
         xcb_randr_monitor_info_next(&each))
        told.append({QRect(each.data->x, each.data->y, each.data->width, each.data->height), each.data->primary != 0});
    std::ranges::sort(told, {},
                      [](const XMonitor &monitor) { return std::pair(monitor.geometry.x(), monitor.geometry.y()); });
    return told;
}

bool Session::moveProgramWindow(const QRect &clientArea)
{
    QRect seen;
    QElapsedTimer sinceAsked;
    const bool moved = QTest::qWaitFor(
        [&] {
            if ((seen = this->clientArea()) == clientArea)
                return true;
            // Once a second at most, so that the window manager and the program take each
            // request in, and the size that comes with the new screen, before the next.
            if (!sinceAsked.isValid() || sinceAsked.elapsed() >= 1000) {
                move(window_, clientArea.topLeft());
                sinceAsked.start();
            }
            return false;
        },
        kPatienceMs);
    return moved
           || fail(
               QStringLiteral("the window's client area is %1, not %2").arg(Described(seen), Described(clientArea)));
}

void XWindows::move(xcb_window_t window, QPoint topLeft) const
{
    const quint32 place[] = {quint32(topLeft.x()), quint32(topLeft.y())};
    xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
    xcb_flush(connection_);
}

QImage XWindows::grabScreen(const QRect &screenRect) const
{
    return image(root_, screenRect);
}

QImage XWindows::image(xcb_drawable_t drawable, const QRect &area) const
{
    const auto reply = Owned(
        xcb_get_image_reply(connection_,
                            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, int16_t(area.x()),
                                          int16_t(area.y()), uint16_t(area.width()), uint16_t(area.height()), ~0u),
                            nullptr));
    // Xvfb at depth 24 keeps 32 bits a pixel, blue in the low byte: Qt's RGB32.
    if (!reply || xcb_get_image_data_length(reply.get()) != area.width() * area.height() * 4)
        return {};
    QImage image(area.size(), QImage::Format_RGB32);
    std::memcpy(image.bits(), xcb_get_image_data(reply.get()), std::size_t(image.sizeInBytes()));
    return image;
}

bool XWindows::composited() const
{
    const auto owner = Owned(xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, atom("_NET_WM_CM_S0")), nullptr));
    return owner && owner->owner != XCB_NONE;
}

bool XWindows::hasKeyboard(xcb_window_t window) const
{
    if (property32(root_, "_NET_ACTIVE_WINDOW") != QList<quint32>{window})
        return false;
    const auto focus = Owned(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    return focus && focus->focus == window;
}

QImage Session::grab(const QRect &screenRect) const
{
    // Under a compositing manager the program draws into a picture of its own, which the
    // manager paints on the screen in its own time: what lies in the window is read there.
    if (window_ != XCB_NONE && composited()) {
        const QRect client = screenGeometry(window_);
        if (client.contains(screenRect))
            return image(window_, screenRect.translated(-client.topLeft()));
    }
    return image(root_, screenRect);
}

QImage Session::settledGrab(const QRect &screenRect)
{
    QImage last;
    QImage now;
    bool answered = true;
    const bool settled = QTest::qWaitFor(
        [&] {
            last = std::exchange(now, QImage());
            if (!(answered = waitForInputHandled()))
                return true;
            now = grab(screenRect);
            return !now.isNull() && now == last;
        },
        kPatienceMs);
    if (!answered)
        return {};
    if (!settled) {
        fail(QStringLiteral("the screen at %1,%2 %3x%4 keeps changing")
                 .arg(screenRect.x())
                 .arg(screenRect.y())
                 .arg(screenRect.width())
                 .arg(screenRect.height()));
        return {};
    }
    return now;
}

bool Session::waitForWindowOnScreen()
{
    // Under a Wayland compositor the X server's root window holds no picture of the screen:
    // the compositor's screen is its own.
    if (options_.server == DisplayServer::Wayland || !composited())
        return true;
    // Mutter 43 under load now and then takes none of the damage of what the window draws late
    // (its focus, once mapped) and goes on showing the part as it was, whatever the wait: so
    // while the two differ, the window is made to draw itself anew every few seconds, as when
    // it is uncovered (an Expose), which mutter then takes.
    constexpr int kExposeEveryMs = 3000;
    const QRect client = clientArea();
    QImage screen;
    QImage own;
    int exposes = 0;
    QElapsedTimer sinceExposed;
    sinceExposed.start();
    const bool shown = QTest::qWaitFor(
        [&] {
            if ((screen = grabScreen(client)) == (own = grab(client)))
                return true;
            if (sinceExposed.hasExpired(kExposeEveryMs)) {
                xcb_clear_area(connection_, 1, window_, 0, 0, 0, 0);
                xcb_flush(connection_);
                ++exposes;
                sinceExposed.restart();
            }
            return false;
        },
        kPatienceMs);
    if (shown && exposes > 0)
        qInfo("the screen shows the program's window as it is after %d Exposes", exposes);
    return shown
           || fail(QStringLiteral("the screen does not show the program's window as it is, %1 Exposes after: %2")
                       .arg(exposes)
                       .arg(Difference(screen, own)));
}

bool Session::findProgramWindow()
{
    const QList<xcb_window_t> windows = programWindows();
    if (windows.size() != 1)
        return false;
    const xcb_window_t window = windows.front();
    if (options_.windowManager != WindowManager::None) {
        if (property(window, "WM_STATE").isEmpty())
            return false;
        // Wine activates its window on its own terms; a click on it does it (Win32Mixer::open).
        if (options_.wine) {
            watch(window);
            return true;
        }
        if (!hasKeyboard(window))
            return false;
    }
    watch(window);
    return true;
}

void Session::watch(xcb_window_t window)
{
    window_ = window;
    const quint32 focusChanges = XCB_EVENT_MASK_FOCUS_CHANGE;
    xcb_change_window_attributes(connection_, window_, XCB_CW_EVENT_MASK, &focusChanges);
    xcb_flush(connection_);
}

QList<xcb_window_t> Session::programWindows() const
{
    QList<xcb_window_t> found;
    if (!program_)
        return found;
    const auto pid = quint32(program_->pid());
    QList<xcb_window_t> pending{root_};
    while (!pending.isEmpty()) {
        const xcb_window_t parent = pending.takeFirst();
        const auto tree = Owned(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, parent), nullptr));
        if (!tree)
            continue;
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            const xcb_window_t child = children[i];
            const auto attributes = Owned(
                xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, child), nullptr));
            if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
                continue;
            if (property32(child, "_NET_WM_PID") == QList<quint32>{pid})
                found.append(child);
            else
                pending.append(child);
        }
    }
    return found;
}

} // namespace e2e
