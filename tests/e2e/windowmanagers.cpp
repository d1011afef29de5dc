// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "windowmanagers.h"

#include "services.h"
#include "session.h"
#include "text.h"
#include "xcbreply.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSize>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <ranges>
#include <utility>

#include <X11/keysym.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace e2e {

namespace {

// The pixels of a scaled output (SessionOptions::outputScale).
constexpr QSize kScaledOutput(2560, 1440);

// mutter's services on the session bus.
const QString kDisplayConfig = QStringLiteral("org.gnome.Mutter.DisplayConfig");
const QString kRemoteDesktop = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
const QString kRemoteDesktopSession = kRemoteDesktop + QStringLiteral(".Session");

} // namespace

QList<Monitor> Session::outputs() const
{
    if (!options_.monitors.isEmpty())
        return options_.monitors;
    if (options_.outputScale)
        return {{kScaledOutput, QPoint(0, 0), options_.outputScale->scale, true}};
    return {{QSize(1280, 1024) * options_.dpi / 96, QPoint(0, 0), 1, true}};
}

bool Session::startWindowManager()
{
    QString manager;
    QStringList arguments;
    switch (options_.windowManager) {
    case WindowManager::None:
    case WindowManager::IceWM:
        manager = QStringLiteral("icewm");
        break;
    case WindowManager::Openbox:
        manager = QStringLiteral("openbox");
        break;
    case WindowManager::Mutter:
        manager = QStringLiteral("mutter");
        arguments = {QStringLiteral("--x11"), QStringLiteral("--replace"), QStringLiteral("--sm-disable")};
        break;
    case WindowManager::KWin:
        manager = QStringLiteral("kwin_x11");
        // Its frame is Breeze's, the decoration it takes by default.
        arguments = {QStringLiteral("--replace")};
        break;
    }
    launch(manager, manager, arguments, desktopEnvironment());
    if (!waitForWindowManager(manager))
        return false;
    // mutter lays the outputs out again as it starts, by its own configuration; GNOME's display
    // settings then lay them out as on Wayland.
    return options_.windowManager != WindowManager::Mutter || options_.monitors.isEmpty() || applyMutterLayout();
}

QProcessEnvironment Session::desktopEnvironment() const
{
    // A desktop's window manager keeps its settings and caches where the user's are; here they
    // are the session's own, and GNOME's settings are its defaults.
    QProcessEnvironment managerEnvironment = environment();
    for (const char *folder : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        managerEnvironment.insert(Text(folder), runtimeDir_.filePath(Text(folder).toLower()));
    managerEnvironment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    return managerEnvironment;
}

bool Session::waitForWindowManager(const QString &manager)
{
    const bool managing = QTest::qWaitFor(
        [this] {
            const QList<quint32> check = property32(root_, "_NET_SUPPORTING_WM_CHECK");
            return !check.isEmpty() && property32(check.front(), "_NET_SUPPORTING_WM_CHECK") == check;
        },
        kPatienceMs);
    if (!managing)
        return fail(manager + QStringLiteral(" did not come up"));

    // A desktop's Wayland compositor manages X11 windows once it has said so above, whatever
    // windowManager says. mutter 48 there gives the probe below no focus, and mutter 43 leaves it
    // without now and then; the program asks for the focus itself (QWidget::activateWindow).
    if (options_.server == DisplayServer::Wayland)
        return true;
    // openbox gives a new window no focus of its own accord on a server that has seen no input
    // yet; the program asks for it, and the test of that is the program's window itself.
    if (options_.windowManager == WindowManager::Openbox)
        return true;
    // Mutter and KWin draw what the screen shows once they own the compositing manager's
    // selection; mutter 43 gives a window as bare as the probe below no focus.
    if (options_.windowManager == WindowManager::Mutter || options_.windowManager == WindowManager::KWin)
        return QTest::qWaitFor([this] { return composited(); }, kPatienceMs)
               || fail(manager + QStringLiteral(" does not composite"));
    // Ready once it gives a new window the keyboard, as the program's window will need, and lets
    // the window go again once it is destroyed: its list of clients names it no more. (icewm
    // 3.7 may go on naming a destroyed window active until another one takes the focus.)
    const xcb_window_t probe = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, probe, root_, 0, 0, 16, 16, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const quint32 acceptsFocus[] = {1, 1}; // WM_HINTS: InputHint, input
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, probe, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 2,
                        acceptsFocus);
    xcb_map_window(connection_, probe);
    xcb_flush(connection_);
    const auto listed = [&] { return property32(root_, "_NET_CLIENT_LIST").contains(probe); };
    const bool focusing = QTest::qWaitFor([&] { return listed() && hasKeyboard(probe); }, kPatienceMs);
    const QList<quint32> active = property32(root_, "_NET_ACTIVE_WINDOW");
    const QString seen = QStringLiteral("the active window is %1, the new one %2 (%3)")
                             .arg(active.isEmpty() ? QStringLiteral("unset") : QString::number(active.front(), 16))
                             .arg(probe, 0, 16)
                             .arg(listed() ? QStringLiteral("managed") : QStringLiteral("unmanaged"));
    xcb_destroy_window(connection_, probe);
    xcb_flush(connection_);
    if (!focusing)
        return fail(manager + QStringLiteral(" does not focus a new window: ") + seen);
    return QTest::qWaitFor([&] { return !listed(); }, kPatienceMs)
           || fail(manager + QStringLiteral(" still manages a window that has gone"));
}

bool Session::startDesktopCompositor()
{
    // The compositor starts this once it serves, with the environment it gives its clients: it
    // leaves the X display and its cookie's file for the session, then stays, as mutter ends
    // with it. The compositor puts it in a process group of its own, out of the session's
    // reach: it stays until the session lets go of the pipe it reads, and the kernel lets go of
    // it too if the test dies.
    const QString told = runtimeDir_.filePath(QStringLiteral("xwayland"));
    const QString held = runtimeDir_.filePath(QStringLiteral("held"));
    if (::mkfifo(QFile::encodeName(held).constData(), 0600) != 0
        || (compositorHold_ = ::open(QFile::encodeName(held).constData(), O_RDWR | O_CLOEXEC)) < 0)
        return fail(QStringLiteral("cannot make the pipe %1").arg(held));
    const QString reporter = runtimeDir_.filePath(QStringLiteral("report-xwayland"));
    QFile script(reporter);
    if (!script.open(QIODevice::WriteOnly)
        || script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n%s\\n' \"$DISPLAY\" \"$XAUTHORITY\" > '%1.new' && "
                                       "mv '%1.new' '%1' && exec cat '%2' > /dev/null\n")
                            .arg(told, held)
                            .toLocal8Bit())
               < 0
        || !script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return fail(QStringLiteral("cannot write %1").arg(reporter));
    script.close();
    const QList<Monitor> monitors = outputs();
    QProcessEnvironment compositorEnvironment = desktopEnvironment();
    if (!writeScaleSettings(compositorEnvironment))
        return false;
    QString name;
    bool kwinKeepsNoLayout = false;
    if (options_.compositor == Compositor::Mutter) {
        name = QStringLiteral("mutter");
        QStringList arguments = {QStringLiteral("--wayland"), QStringLiteral("--headless")};
        for (const Monitor &monitor : monitors)
            arguments << QStringLiteral("--virtual-monitor")
                      << QStringLiteral("%1x%2").arg(monitor.size.width()).arg(monitor.size.height());
        arguments << QStringLiteral("--wayland-display=") + waylandDisplay_ << QStringLiteral("--") << reporter;
        launch(name, name, arguments, compositorEnvironment);
    } else {
        // KWin's virtual outputs all have one mode.
        const QSize screen = monitors.front().size;
        if (std::ranges::any_of(monitors, [&screen](const Monitor &monitor) { return monitor.size != screen; }))
            return fail(QStringLiteral("KWin's virtual outputs are all of one size"));
        name = QStringLiteral("kwin_wayland");
        QString program = name;
        // Debian gives kwin_wayland a file capability, which a container may refuse to grant: a
        // copy without it runs, under the same name, the only one KWin's own Qt platform
        // plugin loads in.
        QProcess probe;
        probe.start(program, {QStringLiteral("--version")});
        if (!probe.waitForFinished(kPatienceMs) && probe.error() == QProcess::FailedToStart) {
            const QDir folder(runtimeDir_.filePath(QStringLiteral("kwin")));
            program = folder.filePath(name);
            if (!folder.mkpath(QStringLiteral(".")) || !QFile::copy(QStringLiteral("/usr/bin/kwin_wayland"), program)
                || !QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner))
                return fail(QStringLiteral("kwin_wayland does not start (%1), nor can it be copied to %2")
                                .arg(probe.errorString(), program));
        }
        kwinKeepsNoLayout = !options_.monitors.isEmpty() && MajorVersion(program) < 6;
        // KWin takes the output's size in logical pixels, which --scale multiplies; several
        // outputs take their scales from the output configuration (KWin 6) or applyKWinLayout.
        const double scale = options_.outputScale && options_.monitors.isEmpty() ? options_.outputScale->scale : 1;
        launch(name, program,
               {QStringLiteral("--virtual"), QStringLiteral("--xwayland"), QStringLiteral("--output-count"),
                QString::number(monitors.size()), QStringLiteral("--width"),
                QString::number(qRound(screen.width() / scale)), QStringLiteral("--height"),
                QString::number(qRound(screen.height() / scale)), QStringLiteral("--scale"), QString::number(scale),
                QStringLiteral("--socket"), waylandDisplay_, QStringLiteral("--no-lockscreen"), reporter},
               compositorEnvironment);
    }
    QStringList lines;
    const bool serving = QTest::qWaitFor(
        [&] {
            QFile file(told);
            if (file.open(QIODevice::ReadOnly))
                lines = QString::fromLocal8Bit(file.readAll()).split(u'\n');
            return lines.size() >= 2;
        },
        kPatienceMs);
    if (!serving || lines.front().isEmpty())
        return fail(name + QStringLiteral(" did not start its X server"));
    display_ = lines.at(0);
    xAuthority_ = lines.at(1);
    if (!connectToX(xAuthority_) || !waitForWindowManager(name))
        return false;
    if (kwinKeepsNoLayout)
        return applyKWinLayout();
    const bool laidOut = options_.outputScale || !options_.monitors.isEmpty();
    return !laidOut || options_.compositor != Compositor::Mutter || applyMutterLayout();
}

bool Session::writeScaleSettings(QProcessEnvironment &compositorEnvironment)
{
    if (!options_.outputScale)
        return true;
    const OutputScale &output = *options_.outputScale;
    const QDir config(runtimeDir_.filePath(QStringLiteral("config")));
    // Each file as the desktop's settings leave it, by its name in the configuration folder.
    QList<std::pair<QString, QString>> files;
    if (options_.compositor == Compositor::Mutter) {
        // GNOME's display settings offer fractional scales once mutter scales its outputs'
        // framebuffers; X11 programs then get the logical pixels, unless mutter 48 gives them
        // the next whole scale's. With neither, whole-number scaling, which Debian 13's GNOME
        // leaves only when the user turns fractional scaling off.
        QString features;
        if (output.xwayland != XwaylandScaling::OwnPixels)
            features = QStringLiteral("'scale-monitor-framebuffer'");
        if (output.xwayland == XwaylandScaling::NextWholeScale)
            features += QStringLiteral(", 'xwayland-native-scaling'");
        files.append({QStringLiteral("glib-2.0/settings/keyfile"),
                      QStringLiteral("[org/gnome/mutter]\nexperimental-features=[%1]\n").arg(features)});
        compositorEnvironment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
    } else if (options_.compositor == Compositor::KWin) {
        // Plasma's display settings, "Legacy applications (X11)": KWin 6 reads the choice, KWin
        // 5.27 the scale that Plasma's display daemon writes for it. With several outputs,
        // kscreen-doctor writes that as it gives their scales (applyKWinLayout), the largest
        // one's; not written here, since KWin 5.27 tells Xwayland a new primary output only
        // where that scale changes from the one it started with.
        const QList<Monitor> monitors = outputs();
        const bool themselves = output.xwayland != XwaylandScaling::Logical;
        files.append(
            {QStringLiteral("kdeglobals"), QStringLiteral("[KScreen]\nXwaylandClientsScale=%1\n")
                                               .arg(themselves ? QStringLiteral("true") : QStringLiteral("false"))});
        if (options_.monitors.isEmpty())
            files.append({QStringLiteral("kwinrc"),
                          QStringLiteral("[Xwayland]\nScale=%1\n").arg(themselves ? output.scale : 1.0)});
        // The outputs' scales, places (in logical pixels) and the primary one, first in priority:
        // KWin 6 takes them from the output configuration that Plasma's display settings keep,
        // by the output's connector (KWin 5.27 keeps none: applyKWinLayout gives them).
        QStringList scales;
        QStringList places;
        for (qsizetype index = 0; index < monitors.size(); ++index) {
            const Monitor &monitor = monitors[index];
            scales
                << QStringLiteral("{\"connectorName\": \"Virtual-%1\", \"scale\": %2}").arg(index).arg(monitor.scale);
            places << QStringLiteral("{\"enabled\": true, \"outputIndex\": %1, \"position\": {\"x\": %2, \"y\": %3}, "
                                     "\"priority\": %4}")
                          .arg(index)
                          .arg(monitor.place.x())
                          .arg(monitor.place.y())
                          .arg(monitor.primary ? 0 : index + 1);
        }
        files.append({QStringLiteral("kwinoutputconfig.json"),
                      QStringLiteral("[{\"name\": \"outputs\", \"data\": [%1]}, {\"name\": \"setups\", \"data\": "
                                     "[{\"lidClosed\": false, \"outputs\": [%2]}]}]\n")
                          .arg(scales.join(QStringLiteral(", ")), places.join(QStringLiteral(", ")))});
    }
    for (const auto &[name, text] : files) {
        const QString path = config.filePath(name);
        QFile file(path);
        if (!QFileInfo(path).dir().mkpath(QStringLiteral(".")) || !file.open(QIODevice::WriteOnly)
            || file.write(text.toUtf8()) < 0)
            return fail(QStringLiteral("cannot write %1").arg(path));
    }
    return true;
}

bool Session::callRemoteDesktop(const QString &path, const QString &interface, const QString &method,
                                const QVariantList &arguments, QDBusMessage *reply)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kRemoteDesktop, path, interface, method);
    message.setArguments(arguments);
    const QDBusMessage answer = QDBusConnection(sessionBusName_).call(message, QDBus::Block, kPatienceMs);
    if (reply)
        *reply = answer;
    return answer.type() == QDBusMessage::ReplyMessage
           || fail(QStringLiteral("mutter's remote desktop: %1 failed: %2").arg(method, answer.errorMessage()));
}

bool Session::addCompositorKeyboard()
{
    // One session for the test's: mutter ends it, and the keyboard it adds, once the test's
    // connection to the session bus goes.
    if (!remoteDesktop_.isEmpty())
        return true;
    QDBusMessage made;
    if (!callRemoteDesktop(QStringLiteral("/org/gnome/Mutter/RemoteDesktop"), kRemoteDesktop,
                           QStringLiteral("CreateSession"), {}, &made))
        return false;
    const QString path = made.arguments().value(0).value<QDBusObjectPath>().path();
    if (!callRemoteDesktop(path, kRemoteDesktopSession, QStringLiteral("Start"), {}))
        return false;
    remoteDesktop_ = path;
    // mutter gives its seat the keyboard with the keyboard's first key: a Shift, pressed and
    // released, which no window takes for input.
    return pressOnCompositor({XK_Shift_L});
}

bool Session::pressOnCompositor(const QList<quint32> &keysyms)
{
    if (remoteDesktop_.isEmpty())
        return fail(QStringLiteral("mutter has no keyboard of the test's yet"));
    const auto key = [&](quint32 keysym, bool pressed) {
        return callRemoteDesktop(remoteDesktop_, kRemoteDesktopSession, QStringLiteral("NotifyKeyboardKeysym"),
                                 {QVariant::fromValue(keysym), pressed});
    };
    return std::ranges::all_of(keysyms, [&](quint32 keysym) { return key(keysym, true); })
           && std::ranges::all_of(keysyms | std::views::reverse, [&](quint32 keysym) { return key(keysym, false); });
}

bool Session::applyKWinLayout()
{
    const QList<Monitor> monitors = outputs();
    const double largest = std::ranges::max(monitors, {}, &Monitor::scale).scale;
    QStringList settings = {QStringLiteral("WAYLAND_DISPLAY=") + waylandDisplay_,
                            QStringLiteral("QT_QPA_PLATFORM=wayland"), QStringLiteral("kscreen-doctor")};
    QList<XMonitor> expected;
    for (qsizetype index = 0; index < monitors.size(); ++index) {
        const Monitor &monitor = monitors[index];
        const QString output = QStringLiteral("output.Virtual-%1.").arg(index);
        settings << output + QStringLiteral("position.%1,%2").arg(monitor.place.x()).arg(monitor.place.y())
                 << output + QStringLiteral("scale.%1").arg(monitor.scale)
                 << output + QStringLiteral("priority.%1").arg(monitor.primary ? 1 : index + 2);
        expected.append({QRect(monitor.place * largest, (QSizeF(monitor.size) * largest / monitor.scale).toSize()),
                         monitor.primary});
    }
    return runToEnd(QStringLiteral("env"), settings) && waitForXMonitors(QStringLiteral("Xwayland"), expected);
}

bool Session::applyMutterLayout()
{
    const QStringList call = {QStringLiteral("call"),          QStringLiteral("--session"),
                              QStringLiteral("--dest"),        kDisplayConfig,
                              QStringLiteral("--object-path"), QStringLiteral("/org/gnome/Mutter/DisplayConfig"),
                              QStringLiteral("--method")};
    const QString interface = kDisplayConfig + u'.';
    // GDBus's text of (serial, [((connector, ...), [(mode, width, height, rate, preferred scale,
    // [supported scales], {properties})], ...)], [(x, y, scale, transform, primary, [monitors],
    // {properties})], ...); empty on failure.
    const auto currentState = [&] {
        QByteArray told;
        return runToEnd(QStringLiteral("gdbus"), call + QStringList{interface + QStringLiteral("GetCurrentState")},
                        &told)
                   ? QString::fromUtf8(told)
                   : QString();
    };
    // mutter on X11 may manage windows before it serves its display configuration.
    const bool serving = QTest::qWaitFor(
        [this] { return QDBusConnection(sessionBusName_).interface()->isServiceRegistered(kDisplayConfig).value(); },
        kPatienceMs);
    if (!serving)
        return fail(QStringLiteral("mutter does not serve ") + kDisplayConfig);
    const QString state = currentState();
    if (state.isEmpty())
        return false;
    const QRegularExpressionMatch serial = QRegularExpression(QStringLiteral("^\\(uint32 (\\d+),")).match(state);
    // Each monitor's connector, in the order of mutter's --virtual-monitor options or of the X
    // server's outputs, and the mode of the monitor's size among the modes that follow it, with
    // its scales: the current one where that is of the size.
    struct Output {
        QString connector;
        QString mode;
        QList<double> scales;
    };
    const QList<Monitor> monitors = outputs();
    QList<Output> connectors;
    static const QRegularExpression part(QStringLiteral("\\(\\('([^']+)', '[^']*', '[^']*', '[^']*'\\)|\\('([^']+)', "
                                                        "(\\d+), (\\d+), [\\d.]+, [\\d.]+, \\[([^\\]]*)\\], "
                                                        "\\{([^}]*)\\}\\)"));
    for (const QRegularExpressionMatch &match : part.globalMatch(state)) {
        if (match.hasCaptured(1)) {
            connectors.append({match.captured(1), {}, {}});
            continue;
        }
        const QSize size(match.captured(3).toInt(), match.captured(4).toInt());
        const qsizetype index = connectors.size() - 1;
        if (index < 0 || index >= monitors.size() || size != monitors[index].size)
            continue;
        Output &output = connectors.back();
        if (!output.mode.isEmpty() && !match.captured(6).contains(QStringLiteral("'is-current': <true>")))
            continue;
        output.mode = match.captured(2);
        output.scales.clear();
        for (const QString &scale : match.captured(5).split(QStringLiteral(", ")))
            output.scales << scale.toDouble();
    }
    const bool told = serial.hasMatch() && connectors.size() == monitors.size()
                      && std::ranges::all_of(connectors, [](const Output &output) { return !output.scales.isEmpty(); });
    if (!told)
        return fail(QStringLiteral("mutter tells no mode of the size of each of its %1 monitors: ").arg(monitors.size())
                    + state);
    QStringList logical;
    QList<double> scales;
    for (qsizetype index = 0; index < monitors.size(); ++index) {
        const Monitor &monitor = monitors[index];
        const Output &output = connectors[index];
        const double wanted = monitor.scale;
        scales << *std::ranges::min_element(output.scales, {},
                                            [wanted](double offered) { return std::abs(offered - wanted); });
        logical << QStringLiteral("(%1, %2, %3, uint32 0, %4, [('%5', '%6', @a{sv} {})])")
                       .arg(monitor.place.x())
                       .arg(monitor.place.y())
                       .arg(QString::number(scales.back(), 'g', 17),
                            monitor.primary ? QStringLiteral("true") : QStringLiteral("false"), output.connector,
                            output.mode);
    }
    // Kept (method 2), as the display settings keep a layout once the user confirms it: mutter
    // undoes a temporary one (method 1) when 20 seconds pass unconfirmed, which a test on a
    // loaded machine outlasts. It keeps the layout in the session's own configuration folder.
    if (!runToEnd(QStringLiteral("gdbus"),
                  call
                      + QStringList{interface + QStringLiteral("ApplyMonitorsConfig"), serial.captured(1),
                                    QStringLiteral("2"), u'[' + logical.join(QStringLiteral(", ")) + u']',
                                    QStringLiteral("@a{sv} {}")}))
        return false;
    // Whether mutter took it, from what it tells its display settings: each logical monitor's
    // place, scale and primacy. Where X11 programs get the outputs' own pixels nothing else
    // shows the scales.
    const QString applied = currentState();
    if (applied.isEmpty())
        return false;
    static const QRegularExpression logicalMonitor(
        QStringLiteral("\\((-?\\d+), (-?\\d+), ([\\d.]+), (?:uint32 )?\\d+, (true|false), \\[\\('([^']+)'"));
    for (qsizetype index = 0; index < monitors.size(); ++index) {
        const Monitor &monitor = monitors[index];
        const auto taken = [&](const QRegularExpressionMatch &match) {
            return match.captured(5) == connectors[index].connector && match.captured(1).toInt() == monitor.place.x()
                   && match.captured(2).toInt() == monitor.place.y()
                   && std::abs(match.captured(3).toDouble() - scales[index]) <= 1e-6
                   && (match.captured(4) == QStringLiteral("true")) == monitor.primary;
        };
        const auto matches = logicalMonitor.globalMatch(applied);
        if (std::ranges::none_of(matches, taken))
            return fail(QStringLiteral("mutter did not lay out %1 at %2,%3, scale %4%5: %6")
                            .arg(connectors[index].connector)
                            .arg(monitor.place.x())
                            .arg(monitor.place.y())
                            .arg(scales[index])
                            .arg(monitor.primary ? QStringLiteral(", primary") : QString(), applied));
    }
    const auto screenSize = [this] {
        const auto geometry = Owned(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, root_), nullptr));
        return geometry ? QSize(geometry->width, geometry->height) : QSize();
    };
    bool serverTook = false;
    if (options_.outputScale && options_.outputScale->xwayland != XwaylandScaling::OwnPixels) {
        // Where X11 programs get other pixels than the outputs', Xwayland's screen changes size.
        QRect ownPixels;
        for (const Monitor &monitor : monitors)
            ownPixels |= QRect(monitor.place, monitor.size);
        serverTook = QTest::qWaitFor([&] { return screenSize() != ownPixels.size(); }, kPatienceMs)
                     || fail(QStringLiteral("Xwayland's screen stays %1x%2 at mutter's scales")
                                 .arg(ownPixels.width())
                                 .arg(ownPixels.height()));
        // Of several outputs, RandR tells the places, mutter's logical ones times the scale X11
        // programs get, and the primary; not always their sizes (mutter 48 tells an output of a
        // smaller scale than the next whole one in its mode's pixels).
        const double xScale = options_.outputScale->xwayland == XwaylandScaling::NextWholeScale
                                  ? std::ceil(std::ranges::max(monitors, {}, &Monitor::scale).scale)
                                  : 1;
        QList<XMonitor> expected;
        for (const Monitor &monitor : monitors)
            expected.append({QRect(monitor.place * xScale, monitor.size), monitor.primary});
        serverTook =
            serverTook && (monitors.size() < 2 || waitForXMonitors(QStringLiteral("Xwayland"), expected, false));
    } else {
        // The X server tells X11 programs the layout as it comes, each output in its own pixels.
        serverTook = waitForXMonitors(options_.server == DisplayServer::Wayland ? QStringLiteral("Xwayland")
                                                                                : QStringLiteral("Xorg"));
    }
    if (!serverTook)
        return false;
    // mutter, as the X server's window manager, takes the new layout in from the X server in its
    // own time, and until then places a new window by the old one; it has once it tells each
    // monitor's work area there (_GTK_WORKAREAS_D0, which GTK reads), one for each of RandR's,
    // starting on it. (Where X11 programs get the next whole scale, RandR tells an output of a
    // smaller scale in its mode's pixels, fewer than its work area's.)
    const auto workAreas = [this] {
        const QList<quint32> items = property32(root_, "_GTK_WORKAREAS_D0");
        QList<QRect> areas;
        for (qsizetype index = 0; index + 3 < items.size(); index += 4)
            areas << QRect(int(items[index]), int(items[index + 1]), int(items[index + 2]), int(items[index + 3]));
        return areas;
    };
    QList<QRect> areasTold;
    QList<QRect> onX;
    const bool managerTook = QTest::qWaitFor(
        [&] {
            onX.clear();
            for (const XMonitor &monitor : this->monitors())
                onX << monitor.geometry;
            areasTold = workAreas();
            return areasTold.size() == onX.size() && std::ranges::all_of(onX, [&areasTold](const QRect &monitor) {
                       return std::ranges::any_of(
                           areasTold, [&monitor](const QRect &area) { return monitor.contains(area.topLeft()); });
                   });
        },
        kPatienceMs);
    if (managerTook)
        return true;
    QStringList areas;
    for (const QRect &area : areasTold)
        areas << Described(area);
    return fail(QStringLiteral("mutter tells work areas %1 on the X server's monitors %2")
                    .arg(areas.join(QStringLiteral(", ")), Described(this->monitors())));
}

} // namespace e2e
