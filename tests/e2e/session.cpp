// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "session.h"

#include "xcbreply.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPalette>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xauth.h>
#include <xcb/xtest.h>

namespace e2e {

namespace {

// What a process is given to end by itself once asked to.
constexpr int kStopTimeoutMs = 3000;

// The pixels of a scaled output (SessionOptions::outputScale).
constexpr QSize kScaledOutput(2560, 1440);

QString Text(const char *text)
{
    return QString::fromLatin1(text);
}

// Reads the first line a process prints on its standard output, as Xvfb -displayfd and
// dbus-daemon --print-address do once they serve.
QString FirstLine(QProcess &process, int timeoutMs)
{
    QByteArray out;
    const bool ready = QTest::qWaitFor(
        [&] {
            out += process.readAllStandardOutput();
            return out.contains('\n') || process.state() == QProcess::NotRunning;
        },
        timeoutMs);
    if (!ready || !out.contains('\n'))
        return {};
    return QString::fromLocal8Bit(out.left(out.indexOf('\n'))).trimmed();
}

// What a client's connection to the Unix socket meets: 0 when a server takes it, else the error
// (ECONNREFUSED where nothing serves).
int ConnectError(const QByteArray &socketName)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::size_t(socketName.size()) >= sizeof address.sun_path)
        return ENAMETOOLONG;
    std::memcpy(address.sun_path, socketName.constData(), std::size_t(socketName.size()));
    const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int error = ::connect(client, reinterpret_cast<const sockaddr *>(&address),
                                socklen_t(offsetof(sockaddr_un, sun_path) + std::size_t(socketName.size())))
                              == 0
                          ? 0
                          : errno;
    ::close(client);
    return error;
}

QByteArray SocketFile(int number)
{
    return "/tmp/.X11-unix/X" + QByteArray::number(number);
}

QByteArray LockFile(int number)
{
    return "/tmp/.X" + QByteArray::number(number) + "-lock";
}

// What an X client meets on the display's sockets, the abstract one first and then the file, as
// libxcb tries them: why a client found no server.
QString ClientSees(int number)
{
    const auto seen = [](const QByteArray &socketName) {
        const int error = ConnectError(socketName);
        return error == 0 ? QStringLiteral("taken") : QString::fromLocal8Bit(std::strerror(error));
    };
    const QByteArray file = SocketFile(number);
    return QStringLiteral("the abstract socket: %1; %2: %3")
        .arg(seen(QByteArray(1, '\0') + file), QString::fromLatin1(file), seen(file));
}

// Makes the folder of the X servers' sockets where none is yet, as a desktop's start-up does
// (systemd-tmpfiles), all at once: an X server that finds none makes it itself, and two doing so
// together see it half made (its sticky bit not yet set), and one ends, "Cannot establish any
// listening sockets". Empty on success, else why not.
QString MakeSocketFolder()
{
    const QString folder = QStringLiteral("/tmp/.X11-unix");
    if (QFileInfo(folder).isDir())
        return {};
    QByteArray made = "/tmp/.X11-unix.XXXXXX";
    if (!::mkdtemp(made.data()) || ::chmod(made.constData(), 01777) != 0)
        return QStringLiteral("cannot make %1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    // Someone else's may have come first; then that one serves.
    if (::rename(made.constData(), QFile::encodeName(folder).constData()) != 0)
        ::rmdir(made.constData());
    return QFileInfo(folder).isDir() ? QString() : QStringLiteral("cannot make %1").arg(folder);
}

// Takes an X display number for the session's server, kept from every other X server until the
// returned socket is closed and the number's lock file removed. An X server on Linux listens on
// an abstract socket named after its display, and one that cannot have that name (Xvfb
// -displayfd among them) leaves the number alone. The socket is bound but never listens, so that
// a client asking for the display there is refused and goes on to the server's socket in
// /tmp/.X11-unix. Xvfb -displayfd makes no lock file, which other servers go by first: KWin's
// Xwayland, finding none, removes the number's socket file before it tries the abstract socket,
// and every client after that finds no server. So the lock is made here, naming this process as
// an X server names itself. Returns the socket, or -1 when every number is in use.
int ReserveDisplay(int &number)
{
    for (number = 0; number < 1000; ++number) {
        const QByteArray path = SocketFile(number);
        // A server that keeps off the abstract socket still leaves its socket file.
        if (QFileInfo::exists(QString::fromLatin1(path)))
            continue;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, path.constData(), std::size_t(path.size()));
        const int hold = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::bind(hold, reinterpret_cast<const sockaddr *>(&address),
                   socklen_t(offsetof(sockaddr_un, sun_path) + 1 + std::size_t(path.size())))
            != 0) {
            ::close(hold);
            continue;
        }
        // Only with the number held, so that a session never takes another's lock for its own. A
        // lock already there is a server's that keeps off the abstract socket, or a stale one.
        const int lock = ::open(LockFile(number).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
        if (lock >= 0) {
            const QByteArray pid = QByteArray::number(::getpid()).rightJustified(10) + '\n';
            const bool written = ::write(lock, pid.constData(), std::size_t(pid.size())) == pid.size();
            ::close(lock);
            if (written)
                return hold;
            ::unlink(LockFile(number).constData());
        }
        ::close(hold);
    }
    return -1;
}

// unshare's arguments that start the program with processes of its own.
QStringList Apart(const QString &program)
{
    // An ordinary user has a namespace of processes in a user namespace of its own, where it
    // keeps its user id; root needs none, and may have none inside a chroot.
    QStringList apart;
    if (::geteuid() != 0)
        apart << QStringLiteral("--user") << QStringLiteral("--map-current-user");
    // The new /proc goes on a /proc made private first, so that the machine's mounts see
    // nothing of it; the rest of the mounts are left as they are, since making them private
    // too fails where the root is no mount point, as in a plain chroot.
    apart << QStringLiteral("--pid") << QStringLiteral("--fork") << QStringLiteral("--kill-child")
          << QStringLiteral("--mount-proc") << QStringLiteral("--propagation") << QStringLiteral("unchanged")
          << QStringLiteral("--") << program;
    return apart;
}

// A kernel setting that keeps user namespaces from ordinary users at the value, and what lifts it.
struct Restriction {
    const char *setting; // under /proc/sys
    const char *refusing;
    const char *remedy;
};
constexpr Restriction kRestrictions[] = {
    {"kernel/apparmor_restrict_unprivileged_userns", "1",
     "AppArmor keeps user namespaces from ordinary users: sysctl kernel.apparmor_restrict_unprivileged_userns=0, "
     "or root, lets it run"},
    {"user/max_user_namespaces", "0",
     "the kernel is set to give no user namespace: sysctl user.max_user_namespaces above 0, or root, lets it run"},
    {"kernel/unprivileged_userns_clone", "0",
     "the kernel keeps user namespaces from ordinary users: sysctl kernel.unprivileged_userns_clone=1, or root, lets "
     "it run"},
};

// What would let this process make the namespaces that unshare was refused.
QString Remedy()
{
    if (::geteuid() == 0)
        return Text("something forbids it even to root (a container's seccomp profile, say): run it where unshare may");
    for (const Restriction &restriction : kRestrictions) {
        QFile setting(QStringLiteral("/proc/sys/") + Text(restriction.setting));
        if (setting.open(QIODevice::ReadOnly) && setting.readAll().trimmed() == restriction.refusing)
            return Text(restriction.remedy);
    }
    return Text("the kernel gives an ordinary user no user namespace inside a chroot: run it there as root");
}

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

// The services that run, by the process the test started for each, which leads its group:
// what they started is theirs to end.
std::set<pid_t> &Running()
{
    static std::set<pid_t> running;
    return running;
}

} // namespace

Service::Service(QString name, const QProcessEnvironment &environment, Processes processes)
    : name_(std::move(name))
    , processes_(processes)
{
    process_.setProcessEnvironment(environment);
    // unshare holds off SIGTERM while its namespace runs; SIGKILL takes the namespace with it.
    const int deathSignal = processes == Processes::Own ? SIGKILL : SIGTERM;
    process_.setChildProcessModifier([deathSignal] {
        // A group of its own, so that stop() reaches what it starts; and if the test itself
        // dies, the kernel stops this process with it.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, deathSignal);
    });
}

Service::~Service()
{
    stop();
    Running().erase(leader_);
}

void Service::stop()
{
    // A process that ended by itself may have had its id given to another since.
    if (leader_ <= 0 || process_.state() == QProcess::NotRunning)
        return;
    ::kill(-leader_, SIGTERM);
    process_.waitForFinished(kStopTimeoutMs);
    // What the group's leader did not take down with it goes too.
    ::kill(-leader_, SIGKILL);
    process_.waitForFinished(kPatienceMs);
    // The namespace's first process outlives unshare for a moment, as the test's to reap; it
    // ends last of all the namespace's processes.
    if (processes_ == Processes::Own && pid_ != leader_) {
        [[maybe_unused]] const bool reaped =
            QTest::qWaitFor([this] { return ::waitpid(pid_t(pid_), nullptr, WNOHANG) != 0; }, kPatienceMs);
    }
}

std::unique_ptr<Service> Service::started(const QString &name, const QString &program, const QStringList &arguments,
                                          const QProcessEnvironment &environment, Processes processes)
{
    auto service = std::make_unique<Service>(name, environment, processes);
    if (processes == Processes::Own)
        service->process_.start(QStringLiteral("unshare"), Apart(program) + arguments);
    else
        service->process_.start(program, arguments);
    service->process_.waitForStarted();
    service->leader_ = pid_t(service->process_.processId());
    service->pid_ = service->leader_;
    if (service->leader_ > 0)
        Running().insert(service->leader_);
    if (processes == Processes::Own && service->leader_ > 0) {
        // unshare's only child, the program as the namespace's first process; unshare's own
        // id while it has none, should it end first.
        const QString children = QStringLiteral("/proc/%1/task/%1/children").arg(service->leader_);
        [[maybe_unused]] const bool forked = QTest::qWaitFor(
            [&] {
                QFile file(children);
                const qint64 child =
                    file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().split(' ').front().toLongLong() : 0;
                if (child > 0)
                    service->pid_ = child;
                return child > 0 || service->process_.state() != QProcess::Running;
            },
            kPatienceMs);
    }
    return service;
}

namespace {

// The ids of the machine's processes whose environment holds the variable at the value. (A
// process's environment reads empty while it is in exec, and once it has ended.)
QList<pid_t> IdsWith(const QString &variable, const QString &value)
{
    const QByteArray entry = QFile::encodeName(variable + u'=' + value);
    const QDir processes(QStringLiteral("/proc"));
    QList<pid_t> found;
    for (const QString &id : processes.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile environment(processes.filePath(id + QStringLiteral("/environ")));
        if (id.front().isDigit() && environment.open(QIODevice::ReadOnly)
            && environment.readAll().split('\0').contains(entry))
            found << pid_t(id.toInt());
    }
    return found;
}

// Ends what a session's services left running, detached ones too (a daemon's double fork and
// setsid()), by the session's runtime folder in their environment, sparing the services that
// still run and what is in their groups. Those the test process took in are its to reap; a
// process of anyone else's, a plain QProcess's too, stays its owner's to end and to reap.
void EndLeftBehind(const QString &runtimeDir)
{
    std::set<pid_t> killed;
    [[maybe_unused]] const bool ended = QTest::qWaitFor(
        [&] {
            bool none = true;
            for (const pid_t id : IdsWith(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir)) {
                if (Running().contains(::getpgid(id)))
                    continue;
                none = false;
                ::kill(id, SIGKILL);
                killed.insert(id);
            }
            // waitpid refuses, at once, a process that is not the test's child.
            std::erase_if(killed, [](pid_t id) { return ::waitpid(id, nullptr, WNOHANG) != 0; });
            return none && killed.empty();
        },
        kPatienceMs);
}

} // namespace

QString NoProcessesOfTheirOwn()
{
    static const QString why = [] {
        QProcess probe;
        probe.start(QStringLiteral("unshare"), Apart(QStringLiteral("true")));
        if (probe.waitForFinished(kPatienceMs) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
            return QString();
        QString refusal = QString::fromLocal8Bit(probe.readAllStandardError()).trimmed();
        if (refusal.isEmpty())
            refusal = probe.errorString();
        return QStringLiteral("no process namespace to be had here, which this test needs (%1): %2")
            .arg(refusal, Remedy());
    }();
    return why;
}

QStringList ProcessesWith(const QString &variable, const QString &value)
{
    QStringList found;
    for (const pid_t id : IdsWith(variable, value)) {
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(id));
        const QByteArray words = command.open(QIODevice::ReadOnly) ? command.readAll() : QByteArray();
        found << QStringLiteral("%1 (%2)").arg(id).arg(QString::fromLocal8Bit(words).replace(u'\0', u' ').trimmed());
    }
    return found;
}

QStringList LeftRunning(const QString &runtimeDir)
{
    QStringList left;
    [[maybe_unused]] const bool gone = QTest::qWaitFor(
        [&] { return (left = ProcessesWith(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir)).isEmpty(); }, kPatienceMs);
    return left;
}

bool Refuses(const QByteArray &socketName)
{
    return ConnectError(socketName) != 0;
}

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
    if (displayHold_ >= 0) {
        ::unlink(LockFile(displayNumber_).constData());
        ::close(displayHold_);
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
    if (options_.dpi == 96)
        return true;
    // What the display settings of Windows write; Wine reads it when its desktop starts.
    return runToEnd(QStringLiteral("wine"),
                    {QStringLiteral("reg"), QStringLiteral("add"), QStringLiteral("HKCU\\Control Panel\\Desktop"),
                     QStringLiteral("/v"), QStringLiteral("LogPixels"), QStringLiteral("/t"),
                     QStringLiteral("REG_DWORD"), QStringLiteral("/d"), QString::number(options_.dpi),
                     QStringLiteral("/f")});
}

std::unique_ptr<Service> Session::startBeside(const QString &name, const QString &program, const QStringList &arguments)
{
    return Service::started(name, program, arguments, environment());
}

bool Session::startX()
{
    if (const QString unmade = MakeSocketFolder(); !unmade.isEmpty())
        return fail(unmade);
    displayHold_ = ReserveDisplay(displayNumber_);
    if (displayHold_ < 0)
        return fail(QStringLiteral("no free X display number"));
    display_ = QLatin1Char(':') + QString::number(displayNumber_);
    // The server alone, so that stopping it waits for the server itself: it starts nothing
    // that outlives it. It keeps off the abstract socket that holds its number; -displayfd 1
    // prints the number once it serves. A screen of 1280 x 1024 at 96 dpi, and as many inches
    // at any other scale.
    const QString screen = QStringLiteral("%1x%2x24").arg(1280 * options_.dpi / 96).arg(1024 * options_.dpi / 96);
    Service &server = *services_.emplace_back(
        Service::started(QStringLiteral("Xvfb"), QStringLiteral("Xvfb"),
                         {display_, QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                          QStringLiteral("0"), screen, QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                          QStringLiteral("-nolisten"), QStringLiteral("local")},
                         environment()));
    if (FirstLine(server.process(), kPatienceMs) != QString::number(displayNumber_))
        return fail(QStringLiteral("Xvfb does not serve %1").arg(display_));
    return connectToX({});
}

bool Session::connectToX(const QString &authorityFile)
{
    // The cookie the server asks for, as a client finds it in the file XAUTHORITY names; the
    // test's own environment names no file of the session's.
    QByteArray cookieName;
    QByteArray cookie;
    if (!authorityFile.isEmpty()) {
        FILE *file = std::fopen(QFile::encodeName(authorityFile).constData(), "rb");
        if (!file)
            return fail(QStringLiteral("cannot read %1").arg(authorityFile));
        while (Xauth *entry = XauReadAuth(file)) {
            if (cookie.isEmpty()) {
                cookieName = QByteArray(entry->name, entry->name_length);
                cookie = QByteArray(entry->data, entry->data_length);
            }
            XauDisposeAuth(entry);
        }
        std::fclose(file);
        if (cookie.isEmpty())
            return fail(QStringLiteral("%1 holds no cookie").arg(authorityFile));
    }
    xcb_auth_info_t authority{int(cookieName.size()), cookieName.data(), int(cookie.size()), cookie.data()};
    connection_ = xcb_connect_to_display_with_auth_info(display_.toLatin1().constData(),
                                                        cookie.isEmpty() ? nullptr : &authority, nullptr);
    if (xcb_connection_has_error(connection_))
        return fail(QStringLiteral("cannot connect to %1 (%2)").arg(display_, ClientSees(displayNumber_)));
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;

    // What xrdb -merge leaves on a desktop's root window; Qt reads Xft.dpi from it.
    const QByteArray resources = "Xft.dpi:\t" + QByteArray::number(options_.dpi) + '\n';
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root_, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 8,
                        uint32_t(resources.size()), resources.constData());
    xcb_flush(connection_);
    return true;
}

bool Session::stopDisplayServer()
{
    if (connection_)
        xcb_disconnect(connection_);
    connection_ = nullptr;
    const auto server = std::find_if(services_.begin(), services_.end(), [](const auto &service) {
        return service->name() == QLatin1StringView("Xvfb") || service->name() == QLatin1StringView("weston");
    });
    if (server == services_.end())
        return fail(QStringLiteral("no display server runs"));
    (*server)->stop();
    if ((*server)->process().state() != QProcess::NotRunning)
        return fail((*server)->name() + QStringLiteral(" does not end"));
    // Asked as the program asks: an X client tries the abstract socket, then the file.
    const auto refuses = [this] {
        if (options_.server == DisplayServer::Wayland)
            return ConnectError(QFile::encodeName(runtimeDir_.filePath(waylandDisplay_))) != 0;
        xcb_connection_t *client = xcb_connect(display_.toLatin1().constData(), nullptr);
        const bool refused = xcb_connection_has_error(client);
        xcb_disconnect(client);
        return refused;
    };
    return QTest::qWaitFor(refuses, kPatienceMs)
           || fail(QStringLiteral("%1 still takes clients after its server has ended")
                       .arg(options_.server == DisplayServer::Wayland ? waylandDisplay_ : display_));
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
    return waitForWindowManager(manager);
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

bool Session::startWayland()
{
    waylandDisplay_ = QStringLiteral("wayland-e2e");
    if (options_.compositor != Compositor::Weston)
        return startDesktopCompositor();
    launch(QStringLiteral("weston"), QStringLiteral("weston"),
           {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--socket=") + waylandDisplay_,
            QStringLiteral("--idle-time=0")},
           environment());
    const QString socket = runtimeDir_.filePath(waylandDisplay_);
    const bool serving = QTest::qWaitFor([&] { return QFileInfo(socket).exists(); }, kPatienceMs);
    return serving || fail(QStringLiteral("weston did not open its socket"));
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
    const QSize screen = options_.outputScale ? kScaledOutput : QSize(1280, 1024) * options_.dpi / 96;
    QProcessEnvironment compositorEnvironment = desktopEnvironment();
    if (!writeScaleSettings(compositorEnvironment))
        return false;
    QString name;
    if (options_.compositor == Compositor::Mutter) {
        name = QStringLiteral("mutter");
        launch(name, name,
               QStringList{QStringLiteral("--wayland"), QStringLiteral("--headless"),
                           QStringLiteral("--virtual-monitor"),
                           QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()),
                           QStringLiteral("--wayland-display=") + waylandDisplay_, QStringLiteral("--"), reporter},
               compositorEnvironment);
    } else {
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
        // KWin takes the output's size in logical pixels, which --scale multiplies.
        const double scale = options_.outputScale ? options_.outputScale->scale : 1;
        launch(name, program,
               {QStringLiteral("--virtual"), QStringLiteral("--xwayland"), QStringLiteral("--width"),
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
    return !options_.outputScale || options_.compositor != Compositor::Mutter || applyMutterScale();
}

bool Session::writeScaleSettings(QProcessEnvironment &compositorEnvironment)
{
    if (!options_.outputScale)
        return true;
    const OutputScale &output = *options_.outputScale;
    const QDir config(runtimeDir_.filePath(QStringLiteral("config")));
    // Each file as the desktop's settings leave it, by its name in the configuration folder.
    QList<std::pair<QString, QString>> files;
    if (options_.compositor == Compositor::Mutter && output.xwayland != XwaylandScaling::OwnPixels) {
        // GNOME's display settings offer fractional scales once mutter scales its outputs'
        // framebuffers; X11 programs then get the logical pixels, unless mutter 48 gives them
        // the next whole scale's.
        QString features = QStringLiteral("'scale-monitor-framebuffer'");
        if (output.xwayland == XwaylandScaling::NextWholeScale)
            features += QStringLiteral(", 'xwayland-native-scaling'");
        files.append({QStringLiteral("glib-2.0/settings/keyfile"),
                      QStringLiteral("[org/gnome/mutter]\nexperimental-features=[%1]\n").arg(features)});
        compositorEnvironment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
    } else if (options_.compositor == Compositor::KWin) {
        // Plasma's display settings, "Legacy applications (X11)": KWin 6 reads the choice, KWin
        // 5.27 the scale that Plasma's display daemon writes for it.
        const bool themselves = output.xwayland != XwaylandScaling::Logical;
        files.append(
            {QStringLiteral("kdeglobals"), QStringLiteral("[KScreen]\nXwaylandClientsScale=%1\n")
                                               .arg(themselves ? QStringLiteral("true") : QStringLiteral("false"))});
        files.append(
            {QStringLiteral("kwinrc"), QStringLiteral("[Xwayland]\nScale=%1\n").arg(themselves ? output.scale : 1.0)});
        // The output's scale: KWin 5.27 takes it from --scale, KWin 6 from the output
        // configuration that Plasma's display settings keep, by the output's connector.
        files.append(
            {QStringLiteral("kwinoutputconfig.json"),
             QStringLiteral("[{\"name\": \"outputs\", \"data\": [{\"connectorName\": \"Virtual-0\", \"scale\": %1}]},"
                            " {\"name\": \"setups\", \"data\": [{\"lidClosed\": false, \"outputs\": [{\"enabled\": "
                            "true, \"outputIndex\": 0, \"position\": {\"x\": 0, \"y\": 0}, \"priority\": 0}]}]}]\n")
                 .arg(output.scale)});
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

bool Session::applyMutterScale()
{
    const QStringList call = {QStringLiteral("call"),          QStringLiteral("--session"),
                              QStringLiteral("--dest"),        QStringLiteral("org.gnome.Mutter.DisplayConfig"),
                              QStringLiteral("--object-path"), QStringLiteral("/org/gnome/Mutter/DisplayConfig"),
                              QStringLiteral("--method")};
    const QString interface = QStringLiteral("org.gnome.Mutter.DisplayConfig.");
    QByteArray told;
    if (!runToEnd(QStringLiteral("gdbus"), call + QStringList{interface + QStringLiteral("GetCurrentState")}, &told))
        return false;
    // GDBus's text of (serial, [((connector, ...), [(mode, width, height, rate, preferred scale,
    // [supported scales], {properties})], ...)], ...): the one monitor's current mode.
    const QString state = QString::fromUtf8(told);
    const QRegularExpressionMatch serial = QRegularExpression(QStringLiteral("^\\(uint32 (\\d+),")).match(state);
    const QRegularExpressionMatch connector = QRegularExpression(QStringLiteral("\\(\\('([^']+)'")).match(state);
    const QRegularExpression modes(
        QStringLiteral("\\('([^']+)', \\d+, \\d+, [\\d.]+, [\\d.]+, \\[([^\\]]*)\\], \\{([^}]*)\\}\\)"));
    QString mode;
    QList<double> scales;
    for (const QRegularExpressionMatch &match : modes.globalMatch(state)) {
        if (!match.captured(3).contains(QStringLiteral("'is-current': <true>")))
            continue;
        mode = match.captured(1);
        for (const QString &scale : match.captured(2).split(QStringLiteral(", ")))
            scales << scale.toDouble();
    }
    if (!serial.hasMatch() || !connector.hasMatch() || scales.isEmpty())
        return fail(QStringLiteral("mutter tells no current mode: ") + state);
    const double wanted = options_.outputScale->scale;
    const double scale =
        *std::ranges::min_element(scales, {}, [wanted](double offered) { return std::abs(offered - wanted); });
    // Temporarily, as the display settings apply a scale before the user keeps it.
    const QString monitors = QStringLiteral("[(0, 0, %1, uint32 0, true, [('%2', '%3', @a{sv} {})])]")
                                 .arg(QString::number(scale, 'g', 17), connector.captured(1), mode);
    if (!runToEnd(QStringLiteral("gdbus"),
                  call
                      + QStringList{interface + QStringLiteral("ApplyMonitorsConfig"), serial.captured(1),
                                    QStringLiteral("1"), monitors, QStringLiteral("@a{sv} {}")}))
        return false;
    // Where X11 programs get other pixels than the output's, Xwayland's screen changes size.
    if (options_.outputScale->xwayland == XwaylandScaling::OwnPixels)
        return true;
    const auto screenSize = [this] {
        const auto geometry = Owned(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, root_), nullptr));
        return geometry ? QSize(geometry->width, geometry->height) : QSize();
    };
    return QTest::qWaitFor([&] { return screenSize() != kScaledOutput; }, kPatienceMs)
           || fail(QStringLiteral("Xwayland's screen stays 2560 x 1440 at mutter's scale %1").arg(scale));
}

QString Session::startBus(const QString &name)
{
    Service &bus = launch(
        name, QStringLiteral("dbus-daemon"),
        {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")}, environment());
    return FirstLine(bus.process(), kPatienceMs);
}

bool Session::startBuses()
{
    busAddress_ = startBus(QStringLiteral("dbus-daemon"));
    if (busAddress_.isEmpty())
        return fail(QStringLiteral("the session bus did not tell its address"));
    sessionBusName_ = QStringLiteral("e2e-session-%1").arg(quintptr(this));
    QDBusConnection session = QDBusConnection::connectToBus(busAddress_, sessionBusName_);
    if (!session.isConnected())
        return fail(QStringLiteral("cannot connect to the session bus: ") + session.lastError().message());

    // Without DISPLAY the launcher leaves no address on the root window: the program finds the
    // accessibility bus only as a desktop's programs do, by asking the session bus. Where a
    // stand-in answers there in its place, the launcher serves on a bus of its own.
    QProcessEnvironment launcherEnvironment = environment();
    launcherEnvironment.remove(QStringLiteral("DISPLAY"));
    QDBusConnection launcher = session;
    if (options_.accessibilityBusDelayMs) {
        const QString launcherAddress = startBus(QStringLiteral("dbus-daemon of the launcher"));
        if (launcherAddress.isEmpty())
            return fail(QStringLiteral("the launcher's bus did not tell its address"));
        launcherEnvironment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), launcherAddress);
        launcherBusName_ = QStringLiteral("e2e-launcher-%1").arg(quintptr(this));
        launcher = QDBusConnection::connectToBus(launcherAddress, launcherBusName_);
        if (!launcher.isConnected())
            return fail(QStringLiteral("cannot connect to the launcher's bus: ") + launcher.lastError().message());
    }
    launch(QStringLiteral("at-spi-bus-launcher"), QStringLiteral("/usr/libexec/at-spi-bus-launcher"),
           {QStringLiteral("--launch-immediately")}, launcherEnvironment);
    const bool registered = QTest::qWaitFor(
        [&] { return launcher.interface()->isServiceRegistered(Text(kAccessibilityBusService)).value(); }, kPatienceMs);
    if (!registered)
        return fail(QStringLiteral("the accessibility bus launcher did not register"));

    // What a screen reader does when it starts: programs then open their accessibility bridge.
    QDBusMessage enable = QDBusMessage::createMethodCall(Text(kAccessibilityBusService), Text(kAccessibilityBusPath),
                                                         Text(kProperties), QStringLiteral("Set"));
    enable << Text(kAccessibilityStatus) << QStringLiteral("ScreenReaderEnabled")
           << QVariant::fromValue(QDBusVariant(true));
    const QDBusMessage enabled = launcher.call(enable);
    if (enabled.type() == QDBusMessage::ErrorMessage)
        return fail(QStringLiteral("cannot turn the screen reader on: ") + enabled.errorMessage());

    const QDBusMessage address =
        launcher.call(QDBusMessage::createMethodCall(Text(kAccessibilityBusService), Text(kAccessibilityBusPath),
                                                     Text(kAccessibilityBusService), QStringLiteral("GetAddress")));
    if (address.type() == QDBusMessage::ErrorMessage || address.arguments().isEmpty())
        return fail(QStringLiteral("no accessibility bus address: ") + address.errorMessage());
    const QString accessibilityAddress = address.arguments().front().toString();
    if (options_.accessibilityBusDelayMs) {
        QDBusMessage getAll = QDBusMessage::createMethodCall(
            Text(kAccessibilityBusService), Text(kAccessibilityBusPath), Text(kProperties), QStringLiteral("GetAll"));
        getAll << Text(kAccessibilityStatus);
        const QDBusMessage status = launcher.call(getAll);
        if (status.type() == QDBusMessage::ErrorMessage || status.arguments().isEmpty())
            return fail(QStringLiteral("the launcher tells no status: ") + status.errorMessage());
        lateAccessibilityBus_ = std::make_unique<LateAccessibilityBus>(
            accessibilityAddress, qdbus_cast<QVariantMap>(status.arguments().front()),
            *options_.accessibilityBusDelayMs);
        if (const QString error = lateAccessibilityBus_->serve(busAddress_); !error.isEmpty())
            return fail(error);
    }
    accessibilityBusName_ = QStringLiteral("e2e-a11y-%1").arg(quintptr(this));
    const QDBusConnection accessibility = QDBusConnection::connectToBus(accessibilityAddress, accessibilityBusName_);
    return accessibility.isConnected()
           || fail(QStringLiteral("cannot connect to the accessibility bus: ") + accessibility.lastError().message());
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

bool Session::composited() const
{
    const auto owner = Owned(xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, atom("_NET_WM_CM_S0")), nullptr));
    return owner && owner->owner != XCB_NONE;
}

bool Session::hasKeyboard(xcb_window_t window) const
{
    if (property32(root_, "_NET_ACTIVE_WINDOW") != QList<quint32>{window})
        return false;
    const auto focus = Owned(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    return focus && focus->focus == window;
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

xcb_atom_t Session::atom(const char *name) const
{
    const auto reply = Owned(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QString Session::atomName(xcb_atom_t atom) const
{
    const auto reply = Owned(xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, atom), nullptr));
    if (!reply)
        return {};
    return QString::fromLatin1(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
}

QByteArray Session::property(xcb_window_t window, const char *name) const
{
    const auto reply = Owned(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20),
        nullptr));
    if (!reply)
        return {};
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

QList<quint32> Session::property32(xcb_window_t window, const char *name) const
{
    const QByteArray bytes = property(window, name);
    QList<quint32> items(bytes.size() / qsizetype(sizeof(quint32)));
    // An empty list has no storage, and memcpy may not be given a null pointer even for 0 bytes.
    if (!items.isEmpty())
        std::memcpy(items.data(), bytes.constData(), std::size_t(items.size()) * sizeof(quint32));
    return items;
}

QRect Session::screenGeometry(xcb_window_t window) const
{
    const auto geometry = Owned(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    const auto origin = Owned(xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr));
    if (!geometry || !origin)
        return {};
    return {origin->dst_x, origin->dst_y, geometry->width, geometry->height};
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

QImage Session::grabScreen(const QRect &screenRect) const
{
    return image(root_, screenRect);
}

QImage Session::image(xcb_drawable_t drawable, const QRect &area) const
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

void Session::fakeInput(uint8_t type, uint8_t detail, QPoint at)
{
    xcb_test_fake_input(connection_, type, detail, XCB_CURRENT_TIME, root_, int16_t(at.x()), int16_t(at.y()), 0);
    xcb_flush(connection_);
}

void Session::moveMouse(QPoint screenPoint)
{
    fakeInput(XCB_MOTION_NOTIFY, 0, screenPoint);
}

void Session::pressButton(int button)
{
    fakeInput(XCB_BUTTON_PRESS, uint8_t(button));
}

void Session::releaseButton(int button)
{
    fakeInput(XCB_BUTTON_RELEASE, uint8_t(button));
}

void Session::click(QPoint screenPoint, int button)
{
    moveMouse(screenPoint);
    pressButton(button);
    releaseButton(button);
}

int Session::clickUntil(QPoint screenPoint, const std::function<bool()> &done, int timeoutMs)
{
    return repeatUntil([&] { click(screenPoint); }, done, timeoutMs);
}

int Session::dragUntil(QPoint from, QPoint to, const std::function<bool()> &done, int timeoutMs)
{
    return repeatUntil([&] { drag(from, to); }, done, timeoutMs);
}

int Session::repeatUntil(const std::function<void()> &gesture, const std::function<bool()> &done, int timeoutMs)
{
    constexpr int kAgainMs = 1000;
    QElapsedTimer sinceGesture;
    int gestures = 0;
    const bool held = QTest::qWaitFor(
        [&] {
            if (gestures > 0 && done())
                return true;
            if (gestures == 0 || sinceGesture.hasExpired(kAgainMs)) {
                gesture();
                sinceGesture.start();
                ++gestures;
            }
            return false;
        },
        timeoutMs);
    return held ? gestures : -gestures;
}

bool Session::drag(QPoint from, QPoint to, int button)
{
    // A window manager tells a drag from a click by how far and how long the pointer moves
    // while the button is down; a burst of motion at one instant reads as a click.
    constexpr int kSteps = 20;
    moveMouse(from);
    pressButton(button);
    for (int step = 1; step <= kSteps; ++step) {
        QTest::qWait(5);
        moveMouse(from + (to - from) * step / kSteps);
    }
    // Another client's grab, the one a press gives whoever takes it, makes the test's own fail;
    // one that succeeds held nothing and is let go at once.
    const auto grab = Owned(
        xcb_grab_pointer_reply(connection_,
                               xcb_grab_pointer(connection_, 0, root_, XCB_EVENT_MASK_NO_EVENT, XCB_GRAB_MODE_ASYNC,
                                                XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
                               nullptr));
    const bool held = grab && grab->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
    if (grab && grab->status == XCB_GRAB_STATUS_SUCCESS)
        xcb_ungrab_pointer(connection_, XCB_CURRENT_TIME);
    releaseButton(button);
    return held;
}

xcb_keycode_t Session::keycode(quint32 keysym) const
{
    const xcb_setup_t *setup = xcb_get_setup(connection_);
    const auto count = uint8_t(setup->max_keycode - setup->min_keycode + 1);
    const auto mapping = Owned(xcb_get_keyboard_mapping_reply(
        connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, count), nullptr));
    if (!mapping)
        return 0;
    const xcb_keysym_t *keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    for (int code = 0; code < count; ++code) {
        if (keysyms[code * mapping->keysyms_per_keycode] == keysym)
            return xcb_keycode_t(setup->min_keycode + code);
    }
    return 0;
}

void Session::tapKey(quint32 keysym, const QList<quint32> &modifiers)
{
    for (quint32 modifier : modifiers)
        fakeInput(XCB_KEY_PRESS, keycode(modifier));
    fakeInput(XCB_KEY_PRESS, keycode(keysym));
    fakeInput(XCB_KEY_RELEASE, keycode(keysym));
    for (auto modifier = modifiers.crbegin(); modifier != modifiers.crend(); ++modifier)
        fakeInput(XCB_KEY_RELEASE, keycode(*modifier));
}

void Session::sendToWindowManager(xcb_window_t window, const char *message, const QList<quint32> &data)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(message);
    for (qsizetype i = 0; i < std::min<qsizetype>(data.size(), 5); ++i)
        event.data.data32[i] = data[i];
    xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(connection_);
}

bool Session::waitForInputHandled(int timeoutMs)
{
    // The answer goes to the root window, for whoever listens to its own changes.
    if (pings_ == 0) {
        const quint32 listen = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &listen);
    }
    const quint32 ping = ++pings_;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window_;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("_NET_WM_PING");
    event.data.data32[1] = ping; // where the time would be: it comes back as it went
    event.data.data32[2] = window_;
    xcb_send_event(connection_, 0, window_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    xcb_flush(connection_);
    const bool inTime = QTest::qWaitFor(
        [&] {
            readEvents();
            return pingsAnswered_ >= ping;
        },
        timeoutMs);
    return inTime || fail(QStringLiteral("the program did not answer a ping within %1 ms").arg(timeoutMs));
}

bool Session::waitForKeyboardTaken()
{
    return QTest::qWaitFor(
               [this] {
                   readEvents();
                   return keyboardTaken_;
               },
               kPatienceMs)
           || fail(QStringLiteral("the program's window keeps the keyboard"));
}

void Session::readEvents()
{
    const xcb_atom_t protocols = atom("WM_PROTOCOLS");
    const xcb_atom_t netWmPing = atom("_NET_WM_PING");
    while (auto *received = xcb_poll_for_event(connection_)) {
        switch (received->response_type & 0x7f) {
        case XCB_CLIENT_MESSAGE: {
            const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(received);
            if (message->type == protocols && message->data.data32[0] == netWmPing)
                pingsAnswered_ = std::max(pingsAnswered_, message->data.data32[1]);
            break;
        }
        // A grab of the keyboard takes the focus from the window for as long as it lasts.
        case XCB_FOCUS_OUT:
        case XCB_FOCUS_IN: {
            const auto *focus = reinterpret_cast<const xcb_focus_in_event_t *>(received);
            if (focus->event == window_ && focus->mode == XCB_NOTIFY_MODE_GRAB)
                keyboardTaken_ = (received->response_type & 0x7f) == XCB_FOCUS_OUT;
            else if (focus->event == window_ && focus->mode == XCB_NOTIFY_MODE_UNGRAB)
                keyboardTaken_ = false;
            break;
        }
        }
        std::free(received);
    }
}

xcb_window_t Session::clipboardOwner() const
{
    const auto owner = Owned(
        xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, atom("CLIPBOARD")), nullptr));
    return owner ? owner->owner : xcb_window_t(XCB_NONE);
}

bool Session::offerClipboard(const QByteArray &text)
{
    // The owner of the last text lets go first: a new client may get its window's id again.
    if (clipboard_) {
        const xcb_window_t last = clipboardOwner();
        clipboard_.reset();
        if (!QTest::qWaitFor([&] { return clipboardOwner() != last; }, kPatienceMs))
            return fail(QStringLiteral("xclip did not let go of the clipboard"));
    }
    const xcb_window_t before = clipboardOwner();
    clipboard_ = Service::started(QStringLiteral("xclip"), QStringLiteral("xclip"),
                                  {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                   QStringLiteral("-target"), QStringLiteral("UTF8_STRING")},
                                  environment());
    clipboard_->process().write(text);
    clipboard_->process().closeWriteChannel();
    // It owns the selection once it has read all of the text.
    const bool owning = QTest::qWaitFor(
        [&] {
            const xcb_window_t owner = clipboardOwner();
            return owner != XCB_NONE && owner != before;
        },
        kPatienceMs);
    return owning
           || fail(QStringLiteral("xclip did not take the clipboard: ")
                   + QString::fromLocal8Bit(clipboard_->process().readAllStandardError()));
}

QDBusConnection Session::accessibilityBus() const
{
    return QDBusConnection(accessibilityBusName_);
}

bool Session::startProgramBeforeAccessibilityBus()
{
    lateAccessibilityBus_->hold();
    const bool started = startProgram();
    const bool active = started && hasKeyboard(window_);
    lateAccessibilityBus_->release();
    if (started && !active)
        return fail(QStringLiteral("the window is up without the keyboard"));
    return active;
}

} // namespace e2e
