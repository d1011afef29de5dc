// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "session.h"

#include "text.h"

#include <QDir>
#include <QPalette>
#include <QSaveFile>

#include <utility>

#include <sys/prctl.h>
#include <unistd.h>

namespace e2e {

Session::Session(SessionOptions options)
    : options_(options)
{
    // What the session's services leave behind as their processes end comes to the test
    // process, to be ended with the session rather than left to run on the machine.
    [[maybe_unused]] static const bool takesIn = ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
}

Session::~Session()
{
    program_.reset();
    clipboard_.reset();
    lateAccessibilityBus_.reset();
    // Wine's own processes (wineserver, its desktop, its services) outlive the program: they go
    // while the display they draw on is still there, and the next session finds none of them.
    if (!winePrefix_.isEmpty()) {
        runToEnd(QStringLiteral("wineserver"), {QStringLiteral("-k")});
        runToEnd(QStringLiteral("wineserver"), {QStringLiteral("-w")});
    }
    if (!accessibilityBusName_.isEmpty())
        QDBusConnection::disconnectFromBus(accessibilityBusName_);
    if (!sessionBusName_.isEmpty())
        QDBusConnection::disconnectFromBus(sessionBusName_);
    if (!launcherBusName_.isEmpty())
        QDBusConnection::disconnectFromBus(launcherBusName_);
    if (connection_)
        xcb_disconnect(connection_);
    while (!services_.empty())
        services_.pop_back();
    if (compositorHold_ >= 0)
        ::close(compositorHold_);
    EndLeftBehind(runtimeDir_.path());
    for (const auto &[hold, number] :
         {std::pair(displayHold_, displayNumber_), std::pair(hostDisplayHold_, hostDisplayNumber_)}) {
        if (hold >= 0) {
            ::unlink(LockFile(number).constData());
            ::close(hold);
        }
    }
}

bool Session::fail(const QString &reason)
{
    failure_ = reason;
    for (const auto &service : services_) {
        if (service->process().state() == QProcess::NotRunning)
            failure_ += QStringLiteral("\n%1 ended: %2")
                            .arg(service->name(), QString::fromLocal8Bit(service->process().readAllStandardError()));
    }
    return false;
}

QProcessEnvironment Session::environment() const
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/bin:/bin"));
    // A home of the session's own: neither the user's fonts (~/.fonts, ~/.local/share/fonts)
    // nor their Qt, Wine or toolkit settings reach the program, and nothing is written to theirs.
    environment.insert(QStringLiteral("HOME"), runtimeDir_.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    // Sockets that services name after the user (the accessibility bus, Wayland) stay apart
    // for tests that run side by side.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir_.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), runtimeDir_.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("ICEWM_PRIVCFG"), runtimeDir_.filePath(QStringLiteral("icewm")));
    if (!display_.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), display_);
    if (!xAuthority_.isEmpty())
        environment.insert(QStringLiteral("XAUTHORITY"), xAuthority_);
    // As the desktops' sessions tell their programs.
    if (options_.server == DisplayServer::Wayland) {
        environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
        if (options_.compositor == Compositor::Mutter)
            environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
        else if (options_.compositor == Compositor::KWin)
            environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
    }
    if (!busAddress_.isEmpty())
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress_);
    if (options_.colorScheme)
        environment.insert(QStringLiteral("QT_QPA_PLATFORMTHEME"), QStringLiteral("qt6ct"));
    if (!winePrefix_.isEmpty()) {
        environment.insert(QStringLiteral("WINEPREFIX"), winePrefix_);
        environment.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
        environment.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("winemenubuilder.exe=d"));
    }
    // In the sanitizer build, the program reports as the test was told to.
    for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (qEnvironmentVariableIsSet(name))
            environment.insert(Text(name), qEnvironmentVariable(name));
    }
    return environment;
}

Service &Session::launch(const QString &name, const QString &program, const QStringList &arguments,
                         const QProcessEnvironment &environment)
{
    // Services start processes of their own (the accessibility bus, weston's shell), which the
    // kernel would not stop with the test should it die: a shell leads the group and, stopped,
    // stops the whole group and ends once its own child has.
    const QString supervisor = QStringLiteral("trap 'trap \"\" TERM; kill -TERM 0; wait' TERM; \"$@\" & wait");
    return *services_.emplace_back(
        Service::started(name, QStringLiteral("/bin/sh"),
                         QStringList{QStringLiteral("-c"), supervisor, name, program} + arguments, environment));
}

bool Session::start()
{
    if (!runtimeDir_.isValid())
        return fail(QStringLiteral("no temporary directory"));
    if (!QDir(runtimeDir_.path()).mkdir(QStringLiteral("home")))
        return fail(QStringLiteral("cannot make a home folder in %1").arg(runtimeDir_.path()));
    if (options_.server == DisplayServer::X11 && !startX())
        return false;
    // Mutter and KWin take their names on the session bus as they start. Under Wine there is no
    // bus to take them on.
    const bool busesFirst =
        !options_.wine
        && (options_.server == DisplayServer::X11
                ? options_.windowManager == WindowManager::Mutter || options_.windowManager == WindowManager::KWin
                : options_.compositor != Compositor::Weston);
    if (busesFirst && !startBuses())
        return false;
    if (options_.server == DisplayServer::Wayland && !startWayland())
        return false;
    if (options_.server == DisplayServer::X11 && options_.windowManager != WindowManager::None && !startWindowManager())
        return false;
    if (options_.colorScheme && !setColorScheme(*options_.colorScheme))
        return false;
    if (options_.wine)
        return prepareWine();
    return busesFirst || startBuses();
}

bool Session::setColorScheme(const ColorScheme &scheme)
{
    // Fusion's palette, role by role in QPalette's order, with the scheme's two colours.
    QStringList colors = {QStringLiteral("#ff000000"), QStringLiteral("#ffefefef"), QStringLiteral("#ffffffff"),
                          QStringLiteral("#ffcacaca"), QStringLiteral("#ff9f9f9f"), QStringLiteral("#ffb8b8b8"),
                          QStringLiteral("#ff000000"), QStringLiteral("#ffffffff"), QStringLiteral("#ff000000"),
                          QStringLiteral("#ffffffff"), QStringLiteral("#ffefefef"), QStringLiteral("#ff767676"),
                          QStringLiteral("#ff308cc6"), QStringLiteral("#ffffffff"), QStringLiteral("#ff0000ff"),
                          QStringLiteral("#ffff00ff"), QStringLiteral("#fff7f7f7"), QStringLiteral("#ff000000"),
                          QStringLiteral("#ffffffdc"), QStringLiteral("#ff000000"), QStringLiteral("#80000000")};
    // qt6ct takes a scheme of exactly as many colours as this Qt has roles (6.6 added Accent).
    while (colors.size() < QPalette::NColorRoles)
        colors << QStringLiteral("#ff308cc6");
    colors[QPalette::WindowText] = scheme.windowText.name(QColor::HexArgb);
    colors[QPalette::ButtonText] = scheme.buttonText.name(QColor::HexArgb);
    const QString line = colors.join(QStringLiteral(", "));

    // A new file for each scheme, named in a new configuration moved into place: qt6ct watches
    // its folder.
    const QDir folder(runtimeDir_.filePath(QStringLiteral("config/qt6ct")));
    if (!folder.mkpath(QStringLiteral(".")))
        return fail(QStringLiteral("cannot make %1").arg(folder.path()));
    const QString schemeFile = folder.filePath(QStringLiteral("scheme-%1.conf").arg(++schemes_));
    QSaveFile schemeOut(schemeFile);
    QSaveFile configuration(folder.filePath(QStringLiteral("qt6ct.conf")));
    if (!schemeOut.open(QIODevice::WriteOnly) || !configuration.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write qt6ct's configuration in %1").arg(folder.path()));
    schemeOut.write(
        QStringLiteral("[ColorScheme]\nactive_colors=%1\ninactive_colors=%1\ndisabled_colors=%1\n").arg(line).toUtf8());
    configuration.write(QStringLiteral("[Appearance]\ncolor_scheme_path=%1\ncustom_palette=true\nstyle=Fusion\n")
                            .arg(schemeFile)
                            .toUtf8());
    return (schemeOut.commit() && configuration.commit())
           || fail(QStringLiteral("cannot write qt6ct's configuration in %1").arg(folder.path()));
}

bool Session::runToEnd(const QString &program, const QStringList &arguments, QByteArray *output)
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(program, arguments);
    if (!process.waitForFinished(kPatienceMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return fail(QStringLiteral("%1 %2 failed: %3")
                        .arg(program, arguments.join(u' '), QString::fromLocal8Bit(process.readAllStandardError())));
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

bool Session::prepareWine()
{
    const QString prefix = runtimeDir_.filePath(QStringLiteral("wine"));
    if (!runToEnd(QStringLiteral("cp"), {QStringLiteral("-a"), options_.wine->prefix, prefix}))
        return false;
    winePrefix_ = prefix;
    const auto set = [this](const QString &key, const QString &name, const QString &type, const QString &value) {
        return runToEnd(QStringLiteral("wine"),
                        {QStringLiteral("reg"), QStringLiteral("add"), key, QStringLiteral("/v"), name,
                         QStringLiteral("/t"), type, QStringLiteral("/d"), value, QStringLiteral("/f")});
    };
    // What the display settings of Windows write; Wine reads it when its desktop starts.
    if (options_.dpi != 96
        && !set(QStringLiteral("HKCU\\Control Panel\\Desktop"), QStringLiteral("LogPixels"),
                QStringLiteral("REG_DWORD"), QString::number(options_.dpi)))
        return false;
    if (options_.monitors.isEmpty())
        return true;
    // Wine's X11 driver takes its monitors from Xinerama, where RandR, which it would rather go by,
    // tells of Xephyr's first screen alone; its primary monitor is the screen it is told, by its
    // number, and the first where it is told none.
    const QString driver = QStringLiteral("HKCU\\Software\\Wine\\X11 Driver");
    return set(driver, QStringLiteral("UseXRandR"), QStringLiteral("REG_SZ"), QStringLiteral("N"))
           && set(
               driver, QStringLiteral("PrimaryMonitor"), QStringLiteral("REG_SZ"),
               QString::number(std::ranges::find_if(options_.monitors, &Monitor::primary) - options_.monitors.begin()));
}

std::unique_ptr<Service> Session::startBeside(const QString &name, const QString &program, const QStringList &arguments)
{
    return Service::started(name, program, arguments, environment());
}

QProcessEnvironment Session::programEnvironment() const
{
    QProcessEnvironment programEnvironment = environment();
    if (options_.server == DisplayServer::Wayland)
        programEnvironment.insert(QStringLiteral("WAYLAND_DISPLAY"), waylandDisplay_);
    for (const QString &variable : options_.programVariables)
        programEnvironment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    return programEnvironment;
}

bool Session::startProgram()
{
    const QProcessEnvironment variables = programEnvironment();
    QStringList command = options_.tracer;
    if (options_.wine)
        command << QStringLiteral("wine") << options_.wine->program;
    else
        command << QStringLiteral(PROGRAM);
    program_ = Service::started(QStringLiteral("color-configure"), command.takeFirst(), command, variables);
    if (program_->process().state() != QProcess::Running)
        return fail(QStringLiteral("the program did not start: ") + program_->process().errorString());
    // A window on Wayland is none of the X server's.
    if (!connection_ || options_.programOnWayland
        || variables.value(QStringLiteral("QT_QPA_PLATFORM")).startsWith(u"wayland"))
        return true;
    const bool shown = QTest::qWaitFor(
        [this] { return findProgramWindow() || program_->process().state() != QProcess::Running; }, kPatienceMs);
    if (program_->process().state() != QProcess::Running)
        return fail(QStringLiteral("the program ended with status %1: %2\nA client of %3 now meets %4")
                        .arg(program_->process().exitCode())
                        .arg(QString::fromLocal8Bit(program_->process().readAllStandardError()), display_,
                             ClientSees(displayNumber_)));
    if (!shown)
        return fail(QStringLiteral("the program's window did not come up with the focus"));
    // A compositing manager brings a new window onto the screen in its own time (mutter with
    // an animation, while which a click on its frame is lost): a user sees it there first.
    return waitForWindowOnScreen();
}

bool Session::waitForProgramEnd(int timeoutMs)
{
    if (!program_)
        return fail(QStringLiteral("no program was started"));
    return program_->process().waitForFinished(timeoutMs) || fail(QStringLiteral("the program still runs"));
}

QProcess &Session::program()
{
    Q_ASSERT(program_);
    return program_->process();
}

} // namespace e2e
