// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "mixer.h"
#include "windowchecks.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QTest>

#include <cmath>
#include <string_view>
#include <utility>

#include <X11/keysym.h>

// The program on GNOME's and Plasma's Wayland compositors, each with one output of 2560 x 1440
// pixels at a scale as the desktop's display settings set it, and Xft.dpi as its settings
// daemon sets it for X11 programs. Its pixels are the screen's own: an X11 window where the
// compositor gives X11 programs the output's pixels, the design's size times the scale; a
// Wayland window, drawn at the output's scale, where the compositor would scale an X11 window up.
// With two or three outputs of their own scales, the X11 window opens on the primary one at the
// scale X11 programs get there, and moved onto another takes that one's: each output's own where
// the compositor gives X11 programs each output's pixels, the largest on every output where it
// lays out in logical pixels and scales X11 windows down itself. The Wayland window, moved onto
// another output by the desktop's shortcut, is drawn at that output's scale.
class tst_Scale : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void sharp_data();
    void sharp();
    void twoMonitors_data();
    void twoMonitors();
    void twoMonitorsOnWayland_data();
    void twoMonitorsOnWayland();
    void userPlatform();
};

namespace {

// What the window shows at the widest captions, on kDistinctColors' button-text ground.
const std::pair<std::string_view, QColor> kCaptions[] = {
    {"lblRed", QColor(255, 0, 0)},
    {"lblGreen", QColor(0, 128, 0)},
    {"lblBlue", QColor(0, 0, 255)},
};

// What the program tells the compositor and hears from it of scales and sizes, in its
// WAYLAND_DEBUG lines (libwayland 1.22 names an object interface#id, before that interface@id):
// the outputs' modes and scales, the outputs its surface enters and leaves and whether it has the
// keyboard, the buffer scale it sets, the fractional scale the compositor prefers for its surface
// (wp_fractional_scale_v1, in 120ths), its viewport, window geometry and buffers, and who draws
// its frame.
QStringList ScaleLines(const QString &debug)
{
    static const QRegularExpression line(
        QStringLiteral("^.*(wl_output[@#]\\d+\\.(mode|scale)|wl_(surface|keyboard)[@#]\\d+\\.(enter|leave)|"
                       "set_buffer_scale|preferred_scale|set_destination|set_window_geometry|create_buffer|"
                       "decoration_v1[@#]\\d+\\.configure).*$"),
        QRegularExpression::MultilineOption);
    QStringList lines;
    for (const QRegularExpressionMatch &match : line.globalMatch(debug))
        lines << match.captured(0).trimmed();
    return lines;
}

// The program's window on Wayland, by its WAYLAND_DEBUG lines: the surface it makes its
// xdg_toplevel of, and what it tells the compositor of that surface alone (Qt's cursor and any
// other surface aside).
struct WaylandWindow {
    bool made = false;            // an xdg_toplevel
    bool compositorFrame = false; // the compositor draws the frame (xdg-decoration's server side)
    int bufferScale = 1;
    double preferredScale = 0; // the compositor's, once it tells one
    int outputScale = 0;       // the whole scale of the output it last entered, once it enters one
    bool keyboard = false;     // it has the keyboard (wl_keyboard.enter, until leave)
    QSize destination;         // the viewport's, the surface's size in logical pixels
    QRect geometry;            // the window's in the surface, in logical pixels, Qt's frame included
    QPoint content;            // where the region it calls opaque, the widgets', starts
    QSize buffer;              // the last one committed, in its own pixels
    // The scale it is drawn at: the buffer scale, or the preferred one where it takes that up
    // with a viewport.
    double scale() const { return destination.isEmpty() ? bufferScale : preferredScale; }
    // The surface in logical pixels: the viewport's, or the window's with Qt's shadow, as wide
    // on every side, around it.
    QSize logicalSize() const
    {
        return destination.isEmpty() ? geometry.size() + 2 * QSize(geometry.x(), geometry.y()) : destination;
    }
    // The client area in logical pixels: the window itself in the compositor's frame, else the
    // window less Qt's frame, whose sides and bottom (bradient's on Qt 6.4, Adwaita's on 6.8)
    // are as wide as its left side, before the widgets.
    QSize clientArea() const
    {
        if (compositorFrame)
            return geometry.size();
        const QPoint frame = content - geometry.topLeft();
        return geometry.size() - QSize(2 * frame.x(), frame.y() + frame.x());
    }
    // Drawn at the scale, the buffer the surface's logical size times the scale it is drawn at.
    bool drawnAt(double outputScale) const
    {
        const QSizeF expected = QSizeF(logicalSize()) * scale();
        return made && !buffer.isEmpty() && scale() >= outputScale - 0.02
               && std::abs(buffer.width() - expected.width()) <= 2
               && std::abs(buffer.height() - expected.height()) <= 2;
    }
};

WaylandWindow ReadWaylandWindow(const QString &debug)
{
    // "[time] -> interface@id.message(arguments)" for a request, without the arrow for an event.
    static const QRegularExpression message(QStringLiteral("^.*?(\\w+)[@#](\\d+)\\.(\\w+)\\((.*)\\)\\s*$"),
                                            QRegularExpression::MultilineOption);
    static const QRegularExpression objectId(QStringLiteral("\\S*[@#](\\d+)"));
    static const QRegularExpression number(QStringLiteral("-?\\d+"));
    const auto ids = [](const QString &arguments) {
        QList<int> found;
        for (const QRegularExpressionMatch &match : objectId.globalMatch(arguments))
            found << match.captured(1).toInt();
        return found;
    };
    const auto numbers = [](const QString &arguments) {
        QList<int> found;
        for (const QRegularExpressionMatch &match : number.globalMatch(QString(arguments).remove(objectId)))
            found << match.captured(0).toInt();
        return found;
    };
    WaylandWindow window;
    // Objects by id as the lines make them; an id is used again once its object is gone.
    QHash<int, int> surfaceOfXdgSurface;
    QHash<int, int> surfaceOfFractionalScale; // Qt asks for one before the surface has a role
    QHash<int, int> surfaceOfViewport;
    QHash<int, QSize> buffers;
    QHash<int, QPoint> regions;
    QHash<int, int> outputScales;
    int surface = -1, xdgSurface = -1, toplevel = -1, decoration = -1;
    QSize attached;
    for (const QRegularExpressionMatch &line : message.globalMatch(debug)) {
        const QString interface = line.captured(1);
        const int id = line.captured(2).toInt();
        const QString name = line.captured(3);
        const QString arguments = line.captured(4);
        const QList<int> argumentIds = ids(arguments);
        const QList<int> values = numbers(arguments);
        if (name == u"get_xdg_surface" && argumentIds.size() == 2)
            surfaceOfXdgSurface[argumentIds[0]] = argumentIds[1];
        else if (interface == u"xdg_surface" && name == u"get_toplevel" && !window.made && !argumentIds.isEmpty()) {
            window.made = true;
            xdgSurface = id;
            surface = surfaceOfXdgSurface.value(id, -1);
            toplevel = argumentIds[0];
        } else if (name == u"get_toplevel_decoration" && argumentIds.size() == 2 && argumentIds[1] == toplevel)
            decoration = argumentIds[0];
        else if (name == u"get_fractional_scale" && argumentIds.size() == 2)
            surfaceOfFractionalScale[argumentIds[0]] = argumentIds[1];
        else if (name == u"get_viewport" && argumentIds.size() == 2)
            surfaceOfViewport[argumentIds[0]] = argumentIds[1];
        else if (name == u"create_buffer" && values.size() >= 4)
            buffers[argumentIds.value(0)] = QSize(values[1], values[2]);
        else if (interface == u"wl_keyboard" && (name == u"enter" || name == u"leave") && argumentIds.size() == 1)
            window.keyboard = name == u"enter" && argumentIds[0] == surface;
        else if (interface == u"wl_output" && name == u"scale")
            outputScales[id] = values.value(0, 1);
        else if (interface == u"wl_region" && name == u"add" && values.size() == 4)
            regions[id] = QPoint(values[0], values[1]);
        else if (interface == u"zxdg_toplevel_decoration_v1" && id == decoration && name == u"configure")
            window.compositorFrame = values.value(0) == 2;
        else if (interface == u"wp_fractional_scale_v1" && surfaceOfFractionalScale.value(id, -1) == surface
                 && name == u"preferred_scale")
            window.preferredScale = values.value(0) / 120.0;
        else if (interface == u"wp_viewport" && surfaceOfViewport.value(id, -1) == surface
                 && name == u"set_destination")
            window.destination = QSize(values.value(0), values.value(1));
        else if (interface == u"xdg_surface" && id == xdgSurface && name == u"set_window_geometry"
                 && values.size() == 4)
            window.geometry = QRect(values[0], values[1], values[2], values[3]);
        else if (interface == u"wl_surface" && id == surface) {
            if (name == u"set_buffer_scale")
                window.bufferScale = values.value(0, 1);
            else if (name == u"enter" && !argumentIds.isEmpty())
                window.outputScale = outputScales.value(argumentIds[0], 1);
            else if (name == u"set_opaque_region" && !argumentIds.isEmpty())
                window.content = regions.value(argumentIds[0]);
            else if (name == u"attach")
                attached = buffers.value(argumentIds.value(0));
            else if (name == u"commit" && !attached.isEmpty())
                window.buffer = attached;
        }
    }
    return window;
}

} // namespace

void tst_Scale::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void tst_Scale::sharp_data()
{
    QTest::addColumn<e2e::Compositor>("compositor");
    QTest::addColumn<double>("scale");
    QTest::addColumn<e2e::XwaylandScaling>("xwayland");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<bool>("onWayland");
    using enum e2e::XwaylandScaling;
    const auto row = [](const char *tag, e2e::Compositor compositor, double scale, e2e::XwaylandScaling xwayland,
                        int dpi,
                        bool onWayland) { QTest::newRow(tag) << compositor << scale << xwayland << dpi << onWayland; };
    const e2e::Compositor gnome = e2e::Compositor::Mutter;
    const e2e::Compositor plasma = e2e::Compositor::KWin;
    row("GNOME 100 %", gnome, 1, OwnPixels, 96, false);
    row("GNOME 200 %, whole-number scaling", gnome, 2, OwnPixels, 192, false);
    row("GNOME 125 %, fractional", gnome, 1.25, Logical, 96, true);
    row("GNOME 150 %, fractional", gnome, 1.5, Logical, 96, true);
    row("GNOME 200 %, fractional", gnome, 2, Logical, 96, true);
    row("GNOME 125 %, fractional, X11 at the next whole scale", gnome, 1.25, NextWholeScale, 192, false);
    row("GNOME 150 %, fractional, X11 at the next whole scale", gnome, 1.5, NextWholeScale, 192, false);
    row("Plasma 100 %", plasma, 1, OwnPixels, 96, false);
    row("Plasma 125 %, X11 scaled by the system", plasma, 1.25, Logical, 96, true);
    row("Plasma 150 %, X11 scaled by the system", plasma, 1.5, Logical, 96, true);
    row("Plasma 200 %, X11 scaled by the system", plasma, 2, Logical, 96, true);
    row("Plasma 125 %, X11 programs scale themselves", plasma, 1.25, OwnPixels, 120, false);
    row("Plasma 150 %, X11 programs scale themselves", plasma, 1.5, OwnPixels, 144, false);
    row("Plasma 200 %, X11 programs scale themselves", plasma, 2, OwnPixels, 192, false);
}

void tst_Scale::sharp()
{
    QFETCH(e2e::Compositor, compositor);
    QFETCH(double, scale);
    QFETCH(e2e::XwaylandScaling, xwayland);
    QFETCH(int, dpi);
    QFETCH(bool, onWayland);
    if (xwayland == e2e::XwaylandScaling::NextWholeScale && e2e::MajorVersion(QStringLiteral("mutter")) < 48)
        QSKIP("mutter gives X11 programs the next whole scale from version 48");
    e2e::Mixer mixer({.server = e2e::DisplayServer::Wayland,
                      .compositor = compositor,
                      .dpi = dpi,
                      .programVariables = {QStringLiteral("WAYLAND_DEBUG=client")},
                      .colorScheme = e2e::kDistinctColors,
                      .outputScale = e2e::OutputScale{scale, xwayland},
                      .programOnWayland = onWayland});
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    e2e::Session &session = mixer.session();
    const QSize xScreen = session.screenGeometry(session.root()).size();
    QString debug;
    const auto saw = [&] {
        return QStringLiteral("Xwayland's screen %1x%2; the program's lines:\n")
                   .arg(xScreen.width())
                   .arg(xScreen.height())
               + ScaleLines(debug).join(u'\n');
    };
    if (onWayland) {
        // Until the program shows which it chose: its Wayland window drawn at the output's
        // scale, or an X11 window. The checks below say what came.
        WaylandWindow window;
        QList<xcb_window_t> xWindows;
        static_cast<void>(QTest::qWaitFor(
            [&] {
                debug += QString::fromLocal8Bit(session.program().readAllStandardError());
                window = ReadWaylandWindow(debug);
                xWindows = session.programWindows();
                return window.drawnAt(scale) || !xWindows.isEmpty();
            },
            e2e::kPatienceMs));
        const QSize client = window.clientArea();
        const QSizeF onScreen = QSizeF(client) * scale;
        if (!window.made)
            qInfo("Xwayland's screen %dx%d; no Wayland window, %d X11 windows", xScreen.width(), xScreen.height(),
                  int(xWindows.size()));
        else
            qInfo("Xwayland's screen %dx%d; a Wayland window, %s's frame, client area %dx%d (%gx%g on the screen), "
                  "buffer %dx%d at scale %g",
                  xScreen.width(), xScreen.height(), window.compositorFrame ? "the compositor" : "Qt", client.width(),
                  client.height(), onScreen.width(), onScreen.height(), window.buffer.width(), window.buffer.height(),
                  window.scale());
        QVERIFY2(xWindows.isEmpty(), qPrintable(saw()));
        QVERIFY2(window.made, qPrintable(saw()));
        // mutter offers 1.4953 for 150 %, which a fractional scale in 120ths rounds down.
        QVERIFY2(window.scale() >= scale - 0.02, qPrintable(saw()));
        QVERIFY2(window.drawnAt(scale), qPrintable(saw()));
        const QSizeF designed = QSizeF(e2e::kClientAreaAt96Dpi.size()) * scale;
        QCOMPARE_LE(std::abs(onScreen.width() - designed.width()), 2.0);
        QCOMPARE_LE(std::abs(onScreen.height() - designed.height()), 2.0);
        // Neither compositor gives a test its picture (mutter's screen cast needs PipeWire and
        // gnome-shell's screenshot is the shell's; KWin's answers only the programs it lets), and
        // the X server's keys do not reach a Wayland window to widen the captions: what holds
        // them whole here is the design's client area in logical pixels, checked above, in
        // which the X11 rows see every caption whole at 96 dpi.
        return;
    }
    debug = QString::fromLocal8Bit(session.program().readAllStandardError());
    const QList<xcb_window_t> xWindows = session.programWindows();
    const QSize client = session.clientArea().size();
    qInfo("Xwayland's screen %dx%d; an X11 window of %dx%d", xScreen.width(), xScreen.height(), client.width(),
          client.height());
    QVERIFY2(xWindows.size() == 1, qPrintable(saw()));
    // The screen's own pixels, or more, which the compositor scales down.
    QVERIFY2(qint64(xScreen.width()) * xScreen.height() >= qint64(2560) * 1440, qPrintable(saw()));
    const QSizeF designed = QSizeF(e2e::kClientAreaAt96Dpi.size()) * dpi / 96;
    QCOMPARE_LE(std::abs(client.width() - designed.width()), 2.0);
    QCOMPARE_LE(std::abs(client.height() - designed.height()), 2.0);
    e2e::ShowWidestCaptions(mixer);
    for (const auto &[label, text] : kCaptions) {
        const QString mismatch =
            e2e::CaptionMismatch(session.grab(mixer.place(label)), text, e2e::kDistinctColors.buttonText);
        QVERIFY2(mismatch.isEmpty(), qPrintable(QString::fromUtf8(label) + u' ' + mismatch));
    }
}

void tst_Scale::twoMonitors_data()
{
    QTest::addColumn<e2e::Compositor>("compositor");
    QTest::addColumn<e2e::XwaylandScaling>("xwayland");
    QTest::addColumn<QList<e2e::Monitor>>("monitors");
    // A laptop's panel and a monitor beside it, as GNOME's display settings lay them out with
    // whole-number scaling, X11 programs given each output's own pixels, in those pixels. Xft.dpi
    // is the primary output's scale, as GNOME's settings daemon sets it.
    const QSize laptop(2560, 1600);
    const QSize monitor(1920, 1080);
    const auto row = [](const char *tag, const QList<e2e::Monitor> &monitors,
                        e2e::Compositor compositor = e2e::Compositor::Mutter,
                        e2e::XwaylandScaling xwayland = e2e::XwaylandScaling::OwnPixels) {
        QTest::newRow(tag) << compositor << xwayland << monitors;
    };
    row("the monitor left at 100 %, the laptop right at 100 %, primary",
        {{monitor, {0, 0}, 1, false}, {laptop, {1920, 0}, 1, true}});
    row("the laptop left at 100 %, primary, the monitor right at 100 %",
        {{laptop, {0, 0}, 1, true}, {monitor, {2560, 0}, 1, false}});
    row("the monitor left at 100 %, the laptop right at 200 %, primary",
        {{monitor, {0, 0}, 1, false}, {laptop, {1920, 0}, 2, true}});
    row("the laptop left at 200 %, primary, the monitor right at 100 %",
        {{laptop, {0, 0}, 2, true}, {monitor, {2560, 0}, 1, false}});
    row("the laptop left at 200 %, the monitor right at 100 %, primary",
        {{laptop, {0, 0}, 2, false}, {monitor, {2560, 0}, 1, true}});
    row("the monitor left at 100 %, primary, the laptop right at 200 %",
        {{monitor, {0, 0}, 1, true}, {laptop, {1920, 0}, 2, false}});
    row("the monitor left and lower at 100 %, the laptop right at 200 %, primary",
        {{monitor, {0, 520}, 1, false}, {laptop, {1920, 0}, 2, true}});
    row("the laptop left at 200 %, primary, the monitor right and lower at 100 %",
        {{laptop, {0, 0}, 2, true}, {monitor, {2560, 520}, 1, false}});
    row("the monitor above at 100 %, the laptop below at 200 %, primary",
        {{monitor, {0, 0}, 1, false}, {laptop, {0, 1080}, 2, true}});
    row("the laptop above at 200 %, primary, the monitor below at 100 %",
        {{laptop, {0, 0}, 2, true}, {monitor, {0, 1600}, 1, false}});
    row("a monitor, the laptop at 200 % and a monitor, the right one primary",
        {{monitor, {0, 0}, 1, false}, {laptop, {1920, 0}, 2, false}, {monitor, {4480, 0}, 1, true}});
    // GNOME as Debian 13 has it: fractional scaling, X11 programs at the next whole scale of the
    // largest, places in logical pixels. mutter gives X11 programs that layout times that scale,
    // and scales their windows down on the other outputs; Xft.dpi is that scale's, as GNOME's
    // settings daemon sets it from mutter's.
    const e2e::Compositor gnome = e2e::Compositor::Mutter;
    const e2e::XwaylandScaling nextWholeScale = e2e::XwaylandScaling::NextWholeScale;
    row("GNOME, fractional, X11 at the next whole scale: the monitor left at 100 %, the laptop right at 200 %, primary",
        {{monitor, {0, 0}, 1, false}, {laptop, {1920, 0}, 2, true}}, gnome, nextWholeScale);
    row("GNOME, fractional, X11 at the next whole scale: the laptop left at 200 %, primary, the monitor right at 100 %",
        {{laptop, {0, 0}, 2, true}, {monitor, {1280, 0}, 1, false}}, gnome, nextWholeScale);
    row("GNOME, fractional, X11 at the next whole scale: the laptop left at 200 %, the monitor right at 100 %, primary",
        {{laptop, {0, 0}, 2, false}, {monitor, {1280, 0}, 1, true}}, gnome, nextWholeScale);
    // Plasma with two virtual outputs, which KWin makes of one size, and X11 programs that
    // scale themselves: KWin gives X11 programs every output at the largest scale and scales
    // their windows down on the others. Xft.dpi is that scale's, as Plasma sets it.
    const e2e::Compositor plasma = e2e::Compositor::KWin;
    row("Plasma, X11 programs scale themselves: one at 100 % left, one at 200 % right, primary",
        {{monitor, {0, 0}, 1, false}, {monitor, {1920, 0}, 2, true}}, plasma);
    row("Plasma, X11 programs scale themselves: one at 200 % left, primary, one at 100 % right",
        {{monitor, {0, 0}, 2, true}, {monitor, {960, 0}, 1, false}}, plasma);
}

void tst_Scale::twoMonitors()
{
    QFETCH(e2e::Compositor, compositor);
    QFETCH(e2e::XwaylandScaling, xwayland);
    QFETCH(QList<e2e::Monitor>, monitors);
    if (xwayland == e2e::XwaylandScaling::NextWholeScale && e2e::MajorVersion(QStringLiteral("mutter")) < 48)
        QSKIP("mutter gives X11 programs the next whole scale from version 48");
    const e2e::Monitor &primary = *std::ranges::find_if(monitors, &e2e::Monitor::primary);
    // Where the compositor lays out in logical pixels (KWin; mutter at the next whole scale), X11
    // programs have every output at the largest scale; else each output at its own.
    const bool logicalLayout = compositor == e2e::Compositor::KWin || xwayland == e2e::XwaylandScaling::NextWholeScale;
    double largest = std::ranges::max(monitors, {}, &e2e::Monitor::scale).scale;
    if (xwayland == e2e::XwaylandScaling::NextWholeScale)
        largest = std::ceil(largest);
    const auto scaleOnX = [&](const e2e::Monitor &monitor) { return logicalLayout ? largest : monitor.scale; };
    e2e::Mixer mixer({.server = e2e::DisplayServer::Wayland,
                      .compositor = compositor,
                      .dpi = qRound(96 * scaleOnX(primary)),
                      .colorScheme = e2e::kDistinctColors,
                      .outputScale = e2e::OutputScale{primary.scale, xwayland},
                      .monitors = monitors});
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    e2e::Session &session = mixer.session();
    QCOMPARE(session.programWindows().size(), 1);
    // Each monitor's top-left as X11 programs have it: RandR's monitors, in the layout's order.
    QList<e2e::Monitor> byPlace = monitors;
    std::ranges::stable_sort(
        byPlace, {}, [](const e2e::Monitor &monitor) { return std::pair(monitor.place.x(), monitor.place.y()); });
    const QList<e2e::XMonitor> seen = session.monitors();
    QCOMPARE(seen.size(), byPlace.size());
    const auto topLeft = [&](const e2e::Monitor &monitor) {
        const auto at =
            std::ranges::find_if(byPlace, [&](const e2e::Monitor &each) { return each.place == monitor.place; });
        return seen[at - byPlace.begin()].geometry.topLeft();
    };
    // The design's client area at the monitor's scale, from the point on it.
    const auto designed = [&](const e2e::Monitor &monitor, QPoint place) {
        return QRect(place, e2e::kClientAreaAt96Dpi.size() * scaleOnX(monitor));
    };
    // Every caption whole at the monitor's scale, the window at the client area, once the
    // window has been drawn anew there; else what the last look saw.
    const auto captionsWhole = [&](const e2e::Monitor &monitor, const QRect &clientArea) {
        QString mismatch;
        static_cast<void>(QTest::qWaitFor(
            [&] {
                for (const auto &[label, text] : kCaptions) {
                    const QRect place =
                        e2e::PlaceOnScreen(e2e::DesignOf(label), clientArea, qRound(96 * scaleOnX(monitor)));
                    mismatch = e2e::CaptionMismatch(session.settledGrab(place), text, e2e::kDistinctColors.buttonText);
                    if (!mismatch.isEmpty()) {
                        mismatch.prepend(QString::fromUtf8(label) + u' ');
                        return false;
                    }
                }
                return true;
            },
            e2e::kPatienceMs));
        return mismatch;
    };
    const QRect opened = designed(primary, topLeft(primary) + e2e::kClientAreaAt96Dpi.topLeft() * scaleOnX(primary));
    QVERIFY2(session.clientArea() == opened, qPrintable(QStringLiteral("the client area is at %1,%2, %3x%4 on %5")
                                                            .arg(session.clientArea().x())
                                                            .arg(session.clientArea().y())
                                                            .arg(session.clientArea().width())
                                                            .arg(session.clientArea().height())
                                                            .arg(e2e::Described(seen))));
    e2e::ShowWidestCaptions(mixer);
    QString mismatch = captionsWhole(primary, session.clientArea());
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    // Onto each other monitor in turn, then back onto the primary one.
    QList<e2e::Monitor> moves;
    for (const e2e::Monitor &monitor : monitors) {
        if (!monitor.primary)
            moves << monitor;
    }
    moves << primary;
    for (const e2e::Monitor &monitor : moves) {
        const QRect moved = designed(monitor, topLeft(monitor) + QPoint(100, 100));
        QVERIFY2(session.moveProgramWindow(moved), qPrintable(session.failure()));
        mismatch = captionsWhole(monitor, session.clientArea());
        QVERIFY2(mismatch.isEmpty(), qPrintable(QStringLiteral("at %1,%2: ").arg(moved.x()).arg(moved.y()) + mismatch));
    }
}

// Where mutter scales X11 windows up on two monitors of their own scales (fractional scaling, its
// layout in logical pixels), the program takes Wayland: mutter places the window, and the window
// is drawn at the scale of the output it enters, and again at the other's once the user moves it
// there by GNOME's shortcut.
void tst_Scale::twoMonitorsOnWayland_data()
{
    QTest::addColumn<QList<e2e::Monitor>>("monitors");
    const QSize laptop(2560, 1600);
    const QSize monitor(1920, 1080);
    QTest::newRow("the monitor left at 100 %, the laptop right at 200 %, primary")
        << QList<e2e::Monitor>{{monitor, {0, 0}, 1, false}, {laptop, {1920, 0}, 2, true}};
    QTest::newRow("the laptop left at 200 %, primary, the monitor right at 100 %")
        << QList<e2e::Monitor>{{laptop, {0, 0}, 2, true}, {monitor, {1280, 0}, 1, false}};
}

void tst_Scale::twoMonitorsOnWayland()
{
    QFETCH(QList<e2e::Monitor>, monitors);
    e2e::Mixer mixer({.server = e2e::DisplayServer::Wayland,
                      .compositor = e2e::Compositor::Mutter,
                      .programVariables = {QStringLiteral("WAYLAND_DEBUG=client")},
                      .colorScheme = e2e::kDistinctColors,
                      .outputScale = e2e::OutputScale{2, e2e::XwaylandScaling::Logical},
                      .monitors = monitors,
                      .programOnWayland = true});
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    e2e::Session &session = mixer.session();
    QString debug;
    WaylandWindow window;
    // The window as the program's lines so far tell it.
    const auto readWindow = [&] {
        debug += QString::fromLocal8Bit(session.program().readAllStandardError());
        window = ReadWaylandWindow(debug);
    };
    const auto saw = [&] { return QStringLiteral("the program's lines:\n") + ScaleLines(debug).join(u'\n'); };
    QList<xcb_window_t> xWindows;
    static_cast<void>(QTest::qWaitFor(
        [&] {
            readWindow();
            xWindows = session.programWindows();
            return (window.outputScale > 0 && window.drawnAt(window.outputScale)) || !xWindows.isEmpty();
        },
        e2e::kPatienceMs));
    qInfo("a Wayland window on an output of scale %d, buffer %dx%d at scale %g", window.outputScale,
          window.buffer.width(), window.buffer.height(), window.scale());
    QVERIFY2(xWindows.isEmpty(), qPrintable(saw()));
    QVERIFY2(window.made && window.outputScale > 0, qPrintable(saw()));
    QVERIFY2(window.drawnAt(window.outputScale), qPrintable(saw()));
    const auto verifySizeOnScreen = [&] {
        const QSizeF onScreen = QSizeF(window.clientArea()) * window.scale();
        const QSizeF designed = QSizeF(e2e::kClientAreaAt96Dpi.size()) * window.outputScale;
        QCOMPARE_LE(std::abs(onScreen.width() - designed.width()), 2.0);
        QCOMPARE_LE(std::abs(onScreen.height() - designed.height()), 2.0);
    };
    verifySizeOnScreen();
    if (QTest::currentTestFailed())
        return;
    // Onto the other monitor by GNOME's keyboard shortcut, Super+Shift+Left or Right, as a user
    // moves a window there: there it is drawn at that monitor's scale. Each row's monitors are of
    // scales unlike each other's, which tell the one the window is on.
    const auto on = std::ranges::find(monitors, double(window.outputScale), &e2e::Monitor::scale);
    QVERIFY2(on != monitors.end(), qPrintable(saw()));
    const e2e::Monitor &other = monitors[on == monitors.begin() ? 1 : 0];
    const quint32 towards = other.place.x() > on->place.x() ? XK_Right : XK_Left;
    // The shortcut moves the focused window, which is told so once mutter has a keyboard.
    QVERIFY2(session.addCompositorKeyboard(), qPrintable(session.failure()));
    const bool focused = QTest::qWaitFor(
        [&] {
            readWindow();
            return window.keyboard;
        },
        e2e::kPatienceMs);
    QVERIFY2(focused, qPrintable(QStringLiteral("the window was given no keyboard; ") + saw()));
    // Pressed again while the window stays where it is, as mutter now and then passes over a
    // shortcut on a loaded machine; once there, it goes no further.
    int presses = 0;
    QElapsedTimer sincePressed;
    bool pressing = true;
    static_cast<void>(QTest::qWaitFor(
        [&] {
            readWindow();
            if (window.outputScale == other.scale && window.drawnAt(other.scale))
                return true;
            if (!sincePressed.isValid() || sincePressed.elapsed() >= 2000) {
                pressing = session.pressOnCompositor({XK_Super_L, XK_Shift_L, towards});
                ++presses;
                sincePressed.start();
            }
            return !pressing;
        },
        e2e::kPatienceMs));
    QVERIFY2(pressing, qPrintable(session.failure()));
    const QString sawMoved = QStringLiteral("pressed %1 times; ").arg(presses) + saw();
    qInfo("moved onto an output of scale %d, buffer %dx%d at scale %g, pressed %d times", window.outputScale,
          window.buffer.width(), window.buffer.height(), window.scale(), presses);
    QVERIFY2(window.outputScale == other.scale, qPrintable(sawMoved));
    QVERIFY2(window.drawnAt(other.scale), qPrintable(sawMoved));
    verifySizeOnScreen();
}

// A user who asks Qt for X11 gets it, even where the compositor scales X11 windows up.
void tst_Scale::userPlatform()
{
    e2e::Mixer mixer({.server = e2e::DisplayServer::Wayland,
                      .compositor = e2e::Compositor::Mutter,
                      .programVariables = {QStringLiteral("QT_QPA_PLATFORM=xcb")},
                      .outputScale = e2e::OutputScale{2, e2e::XwaylandScaling::Logical}});
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    QCOMPARE(mixer.session().programWindows().size(), 1);
}

QTEST_GUILESS_MAIN(tst_Scale)
#include "tst_scale.moc"
