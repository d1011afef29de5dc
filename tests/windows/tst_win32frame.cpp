// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "design.h"
#include "win32mixer.h"
#include "windowchecks.h"

#include <QTest>

#include <algorithm>

using namespace e2e::win32;

// The Windows program's window under Wine as the X server, the window manager, the platform
// and the screen show it: place, size and frame at each scale from 96 to 240 dpi, on the
// primary of two monitors, also after a move onto a monitor of another scale, its controls, and
// their colours before and after the first change.
class tst_Win32Frame : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void placement_data();
    void placement();
    void primaryMonitor_data();
    void primaryMonitor();
    void frame();
    void opening();
    void screen_data();
    void screen();
    void monitorScale_data();
    void monitorScale();
};

namespace {

// _MOTIF_WM_HINTS: which of its fields count, the functions and the decorations.
constexpr quint32 kMwmHintsFunctions = 1u << 0;
constexpr quint32 kMwmHintsDecorations = 1u << 1;
constexpr quint32 kMwmFunctionAll = 1u << 0;
constexpr quint32 kMwmFunctionResize = 1u << 1;
constexpr quint32 kMwmFunctionMove = 1u << 2;
constexpr quint32 kMwmFunctionMinimize = 1u << 3;
constexpr quint32 kMwmFunctionMaximize = 1u << 4;
constexpr quint32 kMwmFunctionClose = 1u << 5;
constexpr quint32 kMwmDecorAll = 1u << 0;
constexpr quint32 kMwmDecorResize = 1u << 2;
constexpr quint32 kMwmDecorTitle = 1u << 3;
constexpr quint32 kMwmDecorMenu = 1u << 4;
constexpr quint32 kMwmDecorMinimize = 1u << 5;
constexpr quint32 kMwmDecorMaximize = 1u << 6;

QString ClassOf(ControlKind kind)
{
    switch (kind) {
    case ControlKind::TextBox:
        return QStringLiteral("Edit");
    case ControlKind::PushButton:
        return QStringLiteral("Button");
    case ControlKind::HScrollBar:
        return QStringLiteral("ScrollBar");
    case ControlKind::Label:
        return QStringLiteral("Static");
    }
    return {};
}

QString NameOf(const ControlDesign &design)
{
    return QString::fromLatin1(design.name.data(), qsizetype(design.name.size()));
}

QColor ToQColor(ColorValue color)
{
    const ColorChannels channels = ChannelsOf(color);
    return QColor(channels.red, channels.green, channels.blue);
}

// The window as the probe and the screen show it, in its client area's coordinates.
struct Layout {
    QList<QRect> places; // of every control, as the platform has it, in the design's order
    QList<QRect> bars;   // of the scroll bars, as the design puts them
    QImage picture;      // of the client area
};

Layout LayoutOf(e2e::Win32Mixer &mixer)
{
    Layout layout;
    const QPoint client = mixer.session().clientArea().topLeft();
    const std::optional<e2e::Win32Window> window = mixer.window();
    const QList<e2e::Win32Control> controls = window ? window->controls : QList<e2e::Win32Control>();
    for (std::size_t index = 0; index < kMixerDesign.controls.size(); ++index) {
        const ControlDesign &design = kMixerDesign.controls[index];
        const auto made = std::find_if(controls.cbegin(), controls.cend(), [index](const e2e::Win32Control &control) {
            return control.id == ControlIdAt(index);
        });
        layout.places.append(made != controls.cend() ? made->place.translated(-client) : QRect());
        if (design.kind == ControlKind::HScrollBar)
            layout.bars.append(mixer.place(design.name).translated(-client));
    }
    layout.picture = mixer.session().grab(mixer.session().clientArea());
    return layout;
}

// The first pixel at which the picture of the client area differs from the one expected,
// outside the rectangles; empty when there is none.
QString Difference(const QImage &seen, const QImage &expected, const QList<QRect> &apart)
{
    if (seen.size() != expected.size())
        return QStringLiteral("a picture of %1 x %2, not %3 x %4")
            .arg(seen.width())
            .arg(seen.height())
            .arg(expected.width())
            .arg(expected.height());
    for (int y = 0; y < seen.height(); ++y) {
        for (int x = 0; x < seen.width(); ++x) {
            const bool inside =
                std::any_of(apart.cbegin(), apart.cend(), [x, y](const QRect &part) { return part.contains(x, y); });
            if (!inside && seen.pixel(x, y) != expected.pixel(x, y))
                return QStringLiteral("%1 at %2,%3, not %4")
                    .arg(seen.pixelColor(x, y).name())
                    .arg(x)
                    .arg(y)
                    .arg(expected.pixelColor(x, y).name());
        }
    }
    return {};
}

} // namespace

void tst_Win32Frame::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void tst_Win32Frame::placement_data()
{
    e2e::AddPlacementRows();
    // And the other scales that Windows' display settings offer: 125, 150 and 250 %.
    QTest::newRow("120 dpi") << 120 << QRect(204, 263, 643, 151);
    QTest::newRow("144 dpi") << 144 << QRect(245, 315, 771, 182);
    QTest::newRow("240 dpi") << 240 << QRect(408, 525, 1285, 303);
}

void tst_Win32Frame::placement()
{
    QFETCH(int, dpi);
    QFETCH(QRect, clientArea);
    e2e::Win32Mixer mixer(dpi);
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    e2e::Session &session = mixer.session();

    QCOMPARE(session.clientArea(), clientArea);
    const std::optional<e2e::Win32Window> window = mixer.window();
    QVERIFY(window);
    // Where the platform has it: clicks land where the screen shows the controls.
    QCOMPARE(window->clientArea, clientArea);

    // Every control where the design puts it, of the platform's own class for its kind.
    QCOMPARE(window->controls.size(), qsizetype(kMixerDesign.controls.size()));
    for (const ControlDesign &design : kMixerDesign.controls) {
        const e2e::Win32Control control = mixer.control(design.name);
        QVERIFY2(control.id != 0, qPrintable(NameOf(design)));
        QCOMPARE(control.className, ClassOf(design.kind));
        QCOMPARE(control.place, mixer.place(design.name));
    }

    e2e::VerifyFixedSize(session, clientArea);
}

void tst_Win32Frame::primaryMonitor_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QList<e2e::Monitor>>("monitors"); // side by side from the left
    QTest::addColumn<QRect>("clientArea");             // from the primary monitor's top-left
    const QSize large(1280, 1024);
    const QSize small(800, 600);
    QTest::newRow("primary at left, 96 dpi")
        << 96 << QList<e2e::Monitor>{{large, {0, 0}, 1, true}, {small, {1280, 0}, 1, false}} << e2e::kClientAreaAt96Dpi;
    // The origin of the platform's screen coordinates is the primary's top-left, which is not the
    // X screen's: the left monitor is at -1280, 0.
    QTest::newRow("primary at right, 96 dpi")
        << 96 << QList<e2e::Monitor>{{large, {0, 0}, 1, false}, {small, {1280, 0}, 1, true}} << e2e::kClientAreaAt96Dpi;
    QTest::newRow("primary at left, the smaller, 192 dpi")
        << 192 << QList<e2e::Monitor>{{small * 2, {0, 0}, 2, true}, {large * 2, {1600, 0}, 2, false}}
        << QRect(326, 420, 1028, 242);
    QTest::newRow("primary at right, the larger, 192 dpi")
        << 192 << QList<e2e::Monitor>{{small * 2, {0, 0}, 2, false}, {large * 2, {1600, 0}, 2, true}}
        << QRect(326, 420, 1028, 242);
}

// With two monitors side by side the window opens where the design puts it on the primary one,
// at the monitor's dots per inch, which Wine gives every monitor alike: the session's.
void tst_Win32Frame::primaryMonitor()
{
    QFETCH(int, dpi);
    QFETCH(QList<e2e::Monitor>, monitors);
    QFETCH(QRect, clientArea);
    // Wine 10 takes several monitors from RandR's providers alone, which none of the X servers
    // here has. From Xinerama's screens it tells its programs two monitors, each at the primary's
    // place and of its size, and puts the primary's top-left at the X screen's: what the rows
    // would measure is Wine's, not the program's.
    if (e2e::MajorVersion(QStringLiteral("wine")) >= 10)
        QSKIP("Wine tells every monitor at the primary's place from version 10");
    e2e::Win32Mixer mixer(dpi, monitors);
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    const std::optional<e2e::Win32Window> window = mixer.window();
    QVERIFY(window);

    QList<QRect> onX;
    for (const e2e::Monitor &monitor : monitors)
        onX << QRect(monitor.place, monitor.size);
    const qsizetype primary = std::ranges::find_if(monitors, &e2e::Monitor::primary) - monitors.begin();
    QStringList told;
    for (const e2e::Win32Monitor &monitor : window->monitors)
        told << QStringLiteral("%1,%2 %3x%4%5 at %6 dpi")
                    .arg(monitor.place.x())
                    .arg(monitor.place.y())
                    .arg(monitor.place.width())
                    .arg(monitor.place.height())
                    .arg(monitor.primary ? QStringLiteral(" (primary)") : QString())
                    .arg(monitor.dpi);
    QCOMPARE(window->clientArea, clientArea);
    QCOMPARE(mixer.session().clientArea(), clientArea.translated(onX[primary].topLeft()));
    QVERIFY2(
        window->monitor >= 0 && window->monitors[window->monitor].primary,
        qPrintable(QStringLiteral("on monitor %1 of %2").arg(window->monitor).arg(told.join(QStringLiteral(", ")))));
    QCOMPARE(window->windowDpi, dpi);

    // The monitors as the platform tells them: where the X server has them, from the primary's
    // top-left, which the platform puts at 0, 0.
    QCOMPARE(window->monitors.size(), onX.size());
    for (qsizetype index = 0; index < onX.size(); ++index) {
        const QRect expected = onX[index].translated(-onX[primary].topLeft());
        const auto monitor =
            std::find_if(window->monitors.cbegin(), window->monitors.cend(),
                         [&](const e2e::Win32Monitor &candidate) { return candidate.place == expected; });
        QVERIFY2(monitor != window->monitors.cend() && monitor->primary == (index == primary) && monitor->dpi == dpi,
                 qPrintable(told.join(QStringLiteral(", "))));
    }
}

void tst_Win32Frame::frame()
{
    e2e::Win32Mixer mixer;
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    e2e::Session &session = mixer.session();
    const xcb_window_t window = session.programWindow();

    QCOMPARE(QString::fromUtf8(session.property(window, "_NET_WM_NAME")), QStringLiteral("Color Configure"));

    // The platform's styles: a fixed dialog frame with a caption and a system menu.
    const std::optional<e2e::Win32Window> win32 = mixer.window();
    QVERIFY(win32);
    QCOMPARE(win32->style & (WS_CAPTION | WS_SYSMENU), quint32(WS_CAPTION | WS_SYSMENU));
    QCOMPARE(win32->style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0u);
    // No taskbar button: the window is owned by one that is never shown, and is no tool window,
    // which would get a small caption.
    QCOMPARE(win32->ownerVisible, 0);
    QCOMPARE(win32->extendedStyle & (WS_EX_TOOLWINDOW | WS_EX_APPWINDOW), 0u);
    QStringList states;
    for (quint32 state : session.property32(window, "_NET_WM_STATE"))
        states.append(session.atomName(state));
    QVERIFY2(states.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")), qPrintable(states.join(u' ')));

    // The frame hints Wine made of those styles, which the window manager goes by (Motif's
    // _MOTIF_WM_HINTS: flags, functions, decorations); openbox offers minimizing a dialog
    // whatever the hints say, so what it offers shows only close, and no maximize or resize.
    const QList<quint32> motif = session.property32(window, "_MOTIF_WM_HINTS");
    QVERIFY(motif.size() >= 3);
    QCOMPARE(motif[0] & (kMwmHintsFunctions | kMwmHintsDecorations), kMwmHintsFunctions | kMwmHintsDecorations);
    QCOMPARE(motif[1] & (kMwmFunctionAll | kMwmFunctionResize | kMwmFunctionMinimize | kMwmFunctionMaximize), 0u);
    QCOMPARE(motif[1] & (kMwmFunctionMove | kMwmFunctionClose), kMwmFunctionMove | kMwmFunctionClose);
    QCOMPARE(motif[2] & (kMwmDecorAll | kMwmDecorResize | kMwmDecorMinimize | kMwmDecorMaximize), 0u);
    QCOMPARE(motif[2] & (kMwmDecorTitle | kMwmDecorMenu), kMwmDecorTitle | kMwmDecorMenu);
    QStringList actions;
    for (quint32 action : session.property32(window, "_NET_WM_ALLOWED_ACTIONS"))
        actions.append(session.atomName(action));
    QVERIFY2(actions.contains(QStringLiteral("_NET_WM_ACTION_CLOSE")), qPrintable(actions.join(u' ')));
    for (const char *absent : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"})
        QVERIFY2(!actions.contains(QLatin1StringView(absent)), qPrintable(actions.join(u' ')));

    // No icon of the window's own or of its class; Wine hands the window manager its default
    // one all the same, so the X properties do not tell.
    QCOMPARE(win32->icons, 0);
}

// Until the first notification the captions read 0 and the swatch has system colour 8, as the
// user set it, which is not the mix of 0, 0, 0; the focus is on HScroll1.
void tst_Win32Frame::opening()
{
    e2e::Win32Mixer mixer;
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    QCOMPARE_NE(mixer.systemColor(COLOR_WINDOWTEXT), ToQColor(MixColor(0, 0, 0)));
    QCOMPARE(mixer.focused(), QStringLiteral("HScroll1"));
    QVERIFY2(mixer.reads(0, 0, 0), qPrintable(mixer.failure()));
    QVERIFY2(mixer.swatchShows(mixer.systemColor(COLOR_WINDOWTEXT)), qPrintable(mixer.failure()));
    QCOMPARE(mixer.control("txtColor").textLength, 0);
    QCOMPARE(mixer.control("cmdExit").text, QStringLiteral("E&xit"));
}

void tst_Win32Frame::screen_data()
{
    e2e::AddScaleRows();
}

// After the keys that give the widest captions: the window's black wherever no control is,
// each caption in its colour on system colour 18, and the swatch white.
void tst_Win32Frame::screen()
{
    QFETCH(int, dpi);
    e2e::Win32Mixer mixer(dpi);
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    e2e::Session &session = mixer.session();
    e2e::ShowWidestCaptions(mixer);

    const QString offControls = e2e::BackgroundMismatch(mixer, ToQColor(kMixerDesign.background));
    QVERIFY2(offControls.isEmpty(), qPrintable(offControls));
    QCOMPARE_NE(mixer.systemColor(SystemColorIndex(kButtonTextColor)), ToQColor(kMixerDesign.background));

    for (const ControlDesign &design : kMixerDesign.controls) {
        if (design.kind != ControlKind::Label)
            continue;
        const QString mismatch =
            e2e::CaptionMismatch(session.grab(mixer.place(design.name)), ToQColor(*design.foreground),
                                 mixer.systemColor(SystemColorIndex(*design.background)));
        QVERIFY2(mismatch.isEmpty(), qPrintable(NameOf(design) + u' ' + mismatch));
    }
}

void tst_Win32Frame::monitorScale_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("96 to 144 dpi") << 96 << 144;
    QTest::newRow("96 to 192 dpi") << 96 << 192;
    // The window at 240 dpi is wider than the screen of 1280 pixels that a session at 96 has.
    QTest::newRow("120 to 240 dpi") << 120 << 240;
    QTest::newRow("144 to 96 dpi") << 144 << 96;
    QTest::newRow("192 to 96 dpi") << 192 << 96;
    QTest::newRow("240 to 120 dpi") << 240 << 120;
}

// Moved onto a monitor of another scale, the window is laid out as it is when it starts at
// that scale: its client area of the same size where Windows suggests it, every control in the
// same place, and the same pixels, the captions' fonts, the swatch and the button, once it
// shows the widest captions. Only its scroll bars differ: Wine draws their arrows and thumbs
// at the session's scale, whatever the window's.
void tst_Win32Frame::monitorScale()
{
    QFETCH(int, from);
    QFETCH(int, to);
    Layout started;
    {
        e2e::Win32Mixer mixer(to);
        QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
        e2e::ShowWidestCaptions(mixer);
        started = LayoutOf(mixer);
        QVERIFY(!started.picture.isNull());
    }
    e2e::Win32Mixer mixer(from);
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    e2e::ShowWidestCaptions(mixer);
    const QRect before = mixer.session().clientArea();
    QVERIFY2(mixer.moveToDpi(to), qPrintable(mixer.failure()));

    // Wine keeps the frame's caption and borders at the session's scale, so that a frame where
    // Windows suggests it has its client area where it was.
    QCOMPARE(mixer.session().clientArea().topLeft(), before.topLeft());
    // Asked, the window tells Windows its size there, which Windows then suggests: the frame
    // around the client area at that scale, not the present frame scaled.
    const std::optional<e2e::Win32Window> window = mixer.window();
    QVERIFY(window);
    QCOMPARE(window->movedToDpi, to);
    QCOMPARE(window->suggestedFrame, window->frameAtDpi);
    Layout moved = LayoutOf(mixer);
    QCOMPARE(moved.places, started.places);
    QString difference;
    const bool same = QTest::qWaitFor(
        [&] {
            moved = LayoutOf(mixer);
            return (difference = Difference(moved.picture, started.picture, moved.bars)).isEmpty();
        },
        e2e::kPatienceMs);
    QVERIFY2(same, qPrintable(difference));
}

QTEST_GUILESS_MAIN(tst_Win32Frame)
#include "tst_win32frame.moc"
