// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "design.h"
#include "desktops.h"
#include "mixer.h"
#include "session.h"
#include "windowchecks.h"

#include <QList>
#include <QTest>

#include <algorithm>

#include <X11/keysym.h>

// The window as the X server and the window manager see it: caption, place, size and frame.
class tst_Frame : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void placement_data();
    void placement();
    void twoMonitors_data();
    void twoMonitors();
    void frame_data();
    void frame();
    void minimizeAndRestore_data();
    void minimizeAndRestore();
};

namespace {

// WM_HINTS flags that carry an icon (ICCCM 4.1.2.4).
constexpr quint32 kIconPixmapHint = 1u << 2;
constexpr quint32 kIconWindowHint = 1u << 3;
constexpr quint32 kIconMaskHint = 1u << 5;
// _MOTIF_WM_HINTS: flags, functions, decorations (Motif's MwmUtil.h). Without the "all" bit the
// functions and decorations are those named.
constexpr quint32 kMotifFunctionsHint = 1u << 0;
constexpr quint32 kMotifDecorationsHint = 1u << 1;
constexpr quint32 kMotifAll = 1u << 0;
constexpr quint32 kMotifMoveFunction = 1u << 2;
constexpr quint32 kMotifMinimizeFunction = 1u << 3;
constexpr quint32 kMotifMaximizeFunction = 1u << 4;
constexpr quint32 kMotifCloseFunction = 1u << 5;
constexpr quint32 kMotifBorder = 1u << 1;
constexpr quint32 kMotifTitle = 1u << 3;
constexpr quint32 kMotifMenu = 1u << 4;
constexpr quint32 kMotifMinimizeButton = 1u << 5;
constexpr quint32 kMotifMaximizeButton = 1u << 6;
// WM_STATE's first item (ICCCM 4.1.3.1), and what WM_CHANGE_STATE asks for.
constexpr quint32 kNormalState = 1;
constexpr quint32 kIconicState = 3;
// _NET_ACTIVE_WINDOW's source indication: a pager or taskbar, as a user's click on its entry.
constexpr quint32 kFromPager = 2;

} // namespace

void tst_Frame::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void tst_Frame::placement_data()
{
    e2e::AddPlacementRows();
}

void tst_Frame::placement()
{
    QFETCH(int, dpi);
    QFETCH(QRect, clientArea);
    e2e::Session session({.dpi = dpi});
    QVERIFY2(session.start(), qPrintable(session.failure()));
    QVERIFY2(session.startProgram(), qPrintable(session.failure()));

    QCOMPARE(session.clientArea(), clientArea);
    e2e::VerifyFixedSize(session, clientArea);
}

void tst_Frame::twoMonitors_data()
{
    QTest::addColumn<e2e::WindowManager>("windowManager");
    QTest::addColumn<QList<e2e::Monitor>>("monitors");
    QTest::addColumn<int>("dpi");
    // What a desktop that scales each screen on its own gives its Qt programs, as Plasma on X11
    // does; none: one scale for all, Xft.dpi's.
    QTest::addColumn<QString>("screenScaleFactors");
    // A laptop's panel and a monitor beside it, on an X server whose RandR has both.
    const QSize laptop(2560, 1600);
    const QSize monitor(1920, 1080);
    using enum e2e::WindowManager;
    const auto row = [](const char *tag, e2e::WindowManager manager, const QList<e2e::Monitor> &monitors, int dpi,
                        const QString &factors = {}) { QTest::newRow(tag) << manager << monitors << dpi << factors; };
    row("icewm: the primary right", IceWM, {{monitor, {0, 0}, 1, false}, {laptop, {1920, 0}, 1, true}}, 96);
    row("icewm: the primary right, 192 dpi", IceWM, {{monitor, {0, 0}, 2, false}, {laptop, {1920, 0}, 2, true}}, 192);
    row("icewm: the primary left", IceWM, {{laptop, {0, 0}, 1, true}, {monitor, {2560, 0}, 1, false}}, 96);
    row("icewm: the primary right, the other lower", IceWM,
        {{monitor, {0, 520}, 1, false}, {laptop, {1920, 0}, 1, true}}, 96);
    row("icewm: the primary below", IceWM, {{monitor, {0, 0}, 1, false}, {laptop, {0, 1080}, 1, true}}, 96);
    row("icewm: the primary above, 192 dpi", IceWM, {{laptop, {0, 0}, 2, true}, {monitor, {0, 1600}, 2, false}}, 192);
    row("icewm: the primary right of three", IceWM,
        {{monitor, {0, 0}, 1, false}, {laptop, {1920, 0}, 1, false}, {monitor, {4480, 0}, 1, true}}, 96);
    // mutter on X11 gives every output one scale, the session's.
    row("GNOME X11 (mutter): the primary right", Mutter, {{monitor, {0, 0}, 1, false}, {laptop, {1920, 0}, 1, true}},
        96);
    row("GNOME X11 (mutter): the primary left, 192 dpi", Mutter,
        {{laptop, {0, 0}, 2, true}, {monitor, {2560, 0}, 2, false}}, 192);
    row("GNOME X11 (mutter): the primary right, the other lower", Mutter,
        {{monitor, {0, 520}, 1, false}, {laptop, {1920, 0}, 1, true}}, 96);
    row("GNOME X11 (mutter): the primary below", Mutter, {{monitor, {0, 0}, 1, false}, {laptop, {0, 1080}, 1, true}},
        96);
    row("Plasma X11 (KWin): the primary right, 192 dpi", KWin,
        {{monitor, {0, 0}, 2, false}, {laptop, {1920, 0}, 2, true}}, 192);
    row("Plasma X11 (KWin): the primary right at 200 %, the other at 100 %, each screen scaled", KWin,
        {{monitor, {0, 0}, 1, false}, {laptop, {1920, 0}, 2, true}}, 96, QStringLiteral("DUMMY0=1;DUMMY1=2;"));
}

// On an X11 session with several monitors the window opens on the primary one, from its top-left
// at its scale, and keeps the size of the screen it is moved onto.
void tst_Frame::twoMonitors()
{
    QFETCH(e2e::WindowManager, windowManager);
    QFETCH(QList<e2e::Monitor>, monitors);
    QFETCH(int, dpi);
    QFETCH(QString, screenScaleFactors);
    QStringList variables;
    if (!screenScaleFactors.isEmpty())
        variables << QStringLiteral("QT_SCREEN_SCALE_FACTORS=") + screenScaleFactors;
    e2e::Session session(
        {.dpi = dpi, .windowManager = windowManager, .programVariables = variables, .monitors = monitors});
    QVERIFY2(session.start(), qPrintable(session.failure()));
    QVERIFY2(session.startProgram(), qPrintable(session.failure()));
    const auto designed = [](const e2e::Monitor &monitor, QPoint topLeft) {
        return QRect(topLeft, e2e::kClientAreaAt96Dpi.size() * monitor.scale);
    };
    const e2e::Monitor &primary = *std::ranges::find_if(monitors, &e2e::Monitor::primary);
    QCOMPARE(session.clientArea(),
             designed(primary, primary.place + e2e::kClientAreaAt96Dpi.topLeft() * primary.scale));
    for (const e2e::Monitor &monitor : monitors) {
        const QRect moved = designed(monitor, monitor.place + QPoint(100, 100));
        QVERIFY2(session.moveProgramWindow(moved), qPrintable(session.failure()));
    }
}

void tst_Frame::frame_data()
{
    e2e::AddDesktopRows();
}

void tst_Frame::frame()
{
    QFETCH(const e2e::Desktop, desktop);
    e2e::Session session(desktop.options);
    QVERIFY2(session.start(), qPrintable(session.failure()));
    QVERIFY2(session.startProgram(), qPrintable(session.failure()));
    const xcb_window_t window = session.programWindow();

    QCOMPARE(QString::fromUtf8(session.property(window, "_NET_WM_NAME")), QStringLiteral("Color Configure"));
    QCOMPARE(session.property(window, "WM_NAME"), QByteArray("Color Configure"));

    // A property that lists atoms, by their names.
    const auto atomNames = [&](const char *property) {
        QStringList names;
        for (quint32 atom : session.property32(window, property))
            names.append(session.atomName(atom));
        return names;
    };
    // The frame the program asks for: a border, the caption and a system menu, moved and
    // closed, minimized and maximized as the design says.
    const QList<quint32> motif = session.property32(window, "_MOTIF_WM_HINTS");
    QCOMPARE_GE(motif.size(), 3);
    QCOMPARE(motif[0] & (kMotifFunctionsHint | kMotifDecorationsHint), kMotifFunctionsHint | kMotifDecorationsHint);
    QCOMPARE(
        motif[1]
            & (kMotifAll | kMotifMoveFunction | kMotifCloseFunction | kMotifMinimizeFunction | kMotifMaximizeFunction),
        kMotifMoveFunction | kMotifCloseFunction | (kMixerDesign.minButton ? kMotifMinimizeFunction : 0)
            | (kMixerDesign.maxButton ? kMotifMaximizeFunction : 0));
    QCOMPARE(motif[2]
                 & (kMotifAll | kMotifBorder | kMotifTitle | kMotifMenu | kMotifMinimizeButton | kMotifMaximizeButton),
             kMotifBorder | kMotifTitle | kMotifMenu | (kMixerDesign.minButton ? kMotifMinimizeButton : 0)
                 | (kMixerDesign.maxButton ? kMotifMaximizeButton : 0));

    // What the window manager offers, having read the program's frame hints.
    const QStringList actions = atomNames("_NET_WM_ALLOWED_ACTIONS");
    // What docs/desktops.md tells of each window manager, as the run shows it (ctest -V).
    QStringList extents;
    for (quint32 extent : session.property32(window, "_NET_FRAME_EXTENTS"))
        extents.append(QString::number(extent));
    qInfo("frame extents (left, right, top, bottom) %s; allowed actions %s",
          qPrintable(extents.join(QStringLiteral(", "))), qPrintable(actions.join(u' ')));
    QVERIFY2(actions.contains(QStringLiteral("_NET_WM_ACTION_CLOSE")), qPrintable(actions.join(u' ')));
    for (const char *absent : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"})
        QVERIFY2(!actions.contains(QLatin1StringView(absent)), qPrintable(actions.join(u' ')));
    QVERIFY2(actions.contains(QStringLiteral("_NET_WM_ACTION_MINIMIZE")) == desktop.minimizesAnyWindow,
             qPrintable(actions.join(u' ')));

    const QStringList states = atomNames("_NET_WM_STATE");
    QVERIFY2(states.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")), qPrintable(states.join(u' ')));

    // The program gives the window no icon; some window managers give it one of theirs.
    if (!desktop.iconsAnyWindow)
        QCOMPARE(session.property(window, "_NET_WM_ICON").size(), 0);
    const QList<quint32> wmHints = session.property32(window, "WM_HINTS");
    QVERIFY(!wmHints.isEmpty());
    QCOMPARE(wmHints.front() & (kIconPixmapHint | kIconWindowHint | kIconMaskHint), 0u);

    // At its place, and kept at its size.
    QCOMPARE(session.clientArea(), e2e::kClientAreaAt96Dpi);
    if (desktop.frameTakesXInput)
        e2e::VerifyFixedSize(session, e2e::kClientAreaAt96Dpi);
    else
        e2e::VerifySizeHints(session, e2e::kClientAreaAt96Dpi);
}

void tst_Frame::minimizeAndRestore_data()
{
    QTest::addColumn<e2e::Desktop>("desktop");
    for (const e2e::Desktop &desktop : e2e::Desktops()) {
        if (desktop.minimizesAnyWindow)
            QTest::newRow(qPrintable(desktop.name)) << desktop;
    }
}

// Where the window manager offers minimize although the window asks for none, a user who
// minimizes the window and brings it back from the taskbar finds it as it was.
void tst_Frame::minimizeAndRestore()
{
    QFETCH(const e2e::Desktop, desktop);
    e2e::Mixer mixer(desktop.options);
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    e2e::Session &session = mixer.session();
    const xcb_window_t window = session.programWindow();
    QVERIFY2(mixer.moveWithKeys("HScroll2", 77), qPrintable(mixer.failure()));
    QVERIFY2(mixer.shows(0, 77, 0), qPrintable(mixer.failure()));
    const QRect clientArea = session.clientArea();
    const auto state = [&] { return session.property32(window, "WM_STATE").value(0); };

    // As a taskbar minimizes it.
    session.sendToWindowManager(window, "WM_CHANGE_STATE", {kIconicState});
    QTRY_COMPARE_WITH_TIMEOUT(state(), kIconicState, e2e::kPatienceMs);
    QTRY_COMPARE_WITH_TIMEOUT(session.programWindows(), QList<xcb_window_t>(), e2e::kPatienceMs);

    // As a click on its taskbar entry brings it back.
    session.sendToWindowManager(window, "_NET_ACTIVE_WINDOW", {kFromPager, XCB_CURRENT_TIME, XCB_NONE});
    QTRY_COMPARE_WITH_TIMEOUT(state(), kNormalState, e2e::kPatienceMs);
    QVERIFY2(QTest::qWaitFor([&] { return session.hasKeyboard(window); }, e2e::kPatienceMs),
             "the window came back without the keyboard");
    // openbox draws the window on its way back from the taskbar: it is at its place once that
    // is over.
    QTRY_COMPARE_WITH_TIMEOUT(session.clientArea(), clientArea, e2e::kPatienceMs);
    QVERIFY2(session.waitForWindowOnScreen(), qPrintable(session.failure()));
    QVERIFY2(mixer.shows(0, 77, 0), qPrintable(mixer.failure()));
    QCOMPARE(mixer.focusedControl(), QStringLiteral("HScroll2"));
    // The keys go where the focus is seen.
    session.tapKey(XK_Right);
    QVERIFY2(mixer.shows(0, 78, 0), qPrintable(mixer.failure()));
}

QTEST_GUILESS_MAIN(tst_Frame)
#include "tst_frame.moc"
