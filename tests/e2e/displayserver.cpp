// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "displayserver.h"

#include "services.h"
#include "session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <X11/Xauth.h>

namespace e2e {

namespace {

QByteArray SocketFile(int number)
{
    return "/tmp/.X11-unix/X" + QByteArray::number(number);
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

} // namespace

QByteArray LockFile(int number)
{
    return "/tmp/.X" + QByteArray::number(number) + "-lock";
}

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
    const auto screen = [](int number, QSize size) {
        return QStringList{QStringLiteral("-screen"), QString::number(number),
                           QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height())};
    };
    // Wine's X11 driver takes its monitors from Xinerama where RandR has no providers, as the
    // dummy driver's has none.
    if (!options_.monitors.isEmpty())
        return options_.wine ? startXephyr() && connectToX({}) : startXorg();
    QStringList screens = screen(0, QSize(1280, 1024) * options_.dpi / 96);
    if (options_.secondScreen)
        screens << screen(1, *options_.secondScreen);
    Service &server = *services_.emplace_back(Service::started(
        QStringLiteral("Xvfb"), QStringLiteral("Xvfb"),
        QStringList{display_, QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp"), QStringLiteral("-nolisten"), QStringLiteral("local")}
            + screens,
        environment()));
    if (FirstLine(server.process(), kPatienceMs) != QString::number(displayNumber_))
        return fail(QStringLiteral("Xvfb does not serve %1").arg(display_));
    return connectToX({});
}

// Xvfb puts every screen of its own at the X screen's origin, one over the other; Xephyr puts
// them side by side from the left, tops in line. It draws them into an Xvfb of its own, whose
// screen nothing reads: Xephyr keeps its screens' pixels itself.
bool Session::startXephyr()
{
    int left = 0;
    for (const Monitor &monitor : options_.monitors) {
        if (monitor.place != QPoint(left, 0))
            return fail(QStringLiteral("Xephyr lays its screens side by side from the left, not one at %1,%2")
                            .arg(monitor.place.x())
                            .arg(monitor.place.y()));
        left += monitor.size.width();
    }
    hostDisplayHold_ = ReserveDisplay(hostDisplayNumber_);
    if (hostDisplayHold_ < 0)
        return fail(QStringLiteral("no free X display number"));
    const QString host = QLatin1Char(':') + QString::number(hostDisplayNumber_);
    const QStringList listening = {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                   QStringLiteral("-nolisten"),  QStringLiteral("tcp"),
                                   QStringLiteral("-nolisten"),  QStringLiteral("local")};
    Service &hostServer = *services_.emplace_back(Service::started(
        QStringLiteral("Xephyr's Xvfb"), QStringLiteral("Xvfb"),
        QStringList{host} + listening
            + QStringList{QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("640x480x24")},
        environment()));
    if (FirstLine(hostServer.process(), kPatienceMs) != QString::number(hostDisplayNumber_))
        return fail(QStringLiteral("Xvfb does not serve %1").arg(host));
    QStringList arguments = QStringList{display_} + listening + QStringList{QStringLiteral("+xinerama")};
    for (const Monitor &monitor : options_.monitors)
        arguments << QStringLiteral("-screen")
                  << QStringLiteral("%1x%2").arg(monitor.size.width()).arg(monitor.size.height());
    QProcessEnvironment onHost = environment();
    onHost.insert(QStringLiteral("DISPLAY"), host);
    Service &server = *services_.emplace_back(
        Service::started(QStringLiteral("Xephyr"), QStringLiteral("Xephyr"), arguments, onHost));
    return FirstLine(server.process(), kPatienceMs) == QString::number(displayNumber_)
           || fail(QStringLiteral("Xephyr does not serve %1").arg(display_));
}

// Xvfb's RandR has one output and takes no monitors of a user's; the X.Org server's dummy driver
// has outputs of its own, which xrandr lays out as a desktop's display settings do. It runs as
// the user, on a configuration of the session's and no other.
bool Session::startXorg()
{
    QRect layout;
    for (const Monitor &monitor : options_.monitors)
        layout |= QRect(monitor.place, monitor.size);
    const QString configuration = runtimeDir_.filePath(QStringLiteral("xorg.conf"));
    const QString noMore = runtimeDir_.filePath(QStringLiteral("xorg.conf.d"));
    QFile file(configuration);
    if (!QDir().mkpath(noMore) || !file.open(QIODevice::WriteOnly)
        || file.write(QStringLiteral("Section \"Device\"\n  Identifier \"dummy\"\n  Driver \"dummy\"\n"
                                     "  VideoRam %1\nEndSection\n"
                                     "Section \"Screen\"\n  Identifier \"screen\"\n  Device \"dummy\"\n"
                                     "  DefaultDepth 24\n  SubSection \"Display\"\n    Depth 24\n"
                                     "    Virtual %2 %3\n  EndSubSection\nEndSection\n")
                          // In kibibytes, for the whole layout at four bytes a pixel.
                          .arg(qint64(layout.right() + 1) * (layout.bottom() + 1) * 4 / 1024 + 1024)
                          .arg(layout.right() + 1)
                          .arg(layout.bottom() + 1)
                          .toUtf8())
               < 0)
        return fail(QStringLiteral("cannot write %1").arg(configuration));
    file.close();
    Service &server = *services_.emplace_back(Service::started(
        QStringLiteral("Xorg"), QStringLiteral("/usr/lib/xorg/Xorg"),
        {display_, QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
         QStringLiteral("tcp"), QStringLiteral("-nolisten"), QStringLiteral("local"), QStringLiteral("-config"),
         configuration, QStringLiteral("-configdir"), noMore, QStringLiteral("-logfile"),
         runtimeDir_.filePath(QStringLiteral("xorg.log")), QStringLiteral("-novtswitch"), QStringLiteral("-noreset")},
        environment()));
    if (FirstLine(server.process(), kPatienceMs) != QString::number(displayNumber_))
        return fail(QStringLiteral("Xorg does not serve %1").arg(display_));
    if (!connectToX({}))
        return false;
    // Each output its own mode, by its size (the timings mean nothing to the dummy driver), at
    // its place, in one change as the display settings make it.
    QStringList layOut;
    for (qsizetype index = 0; index < options_.monitors.size(); ++index) {
        const Monitor &monitor = options_.monitors[index];
        const QString output = QStringLiteral("DUMMY%1").arg(index);
        const QString mode = QStringLiteral("%1x%2").arg(monitor.size.width()).arg(monitor.size.height());
        const int width = monitor.size.width();
        const int height = monitor.size.height();
        const QStringList timings = {QString::number(60.0 * (width + 160) * (height + 30) / 1e6, 'f', 2),
                                     QString::number(width),
                                     QString::number(width + 48),
                                     QString::number(width + 80),
                                     QString::number(width + 160),
                                     QString::number(height),
                                     QString::number(height + 3),
                                     QString::number(height + 9),
                                     QString::number(height + 30)};
        // A mode made once serves each output of that size.
        static_cast<void>(runToEnd(QStringLiteral("xrandr"), QStringList{QStringLiteral("--newmode"), mode} + timings));
        if (!runToEnd(QStringLiteral("xrandr"), {QStringLiteral("--addmode"), output, mode}))
            return false;
        layOut << QStringLiteral("--output") << output << QStringLiteral("--mode") << mode << QStringLiteral("--pos")
               << QStringLiteral("%1x%2").arg(monitor.place.x()).arg(monitor.place.y());
        if (monitor.primary)
            layOut << QStringLiteral("--primary");
    }
    return runToEnd(QStringLiteral("xrandr"), layOut) && waitForXMonitors(QStringLiteral("Xorg"));
}

bool Session::waitForXMonitors(const QString &server)
{
    QList<XMonitor> expected;
    for (const Monitor &monitor : outputs())
        expected.append({QRect(monitor.place, monitor.size), monitor.primary});
    return waitForXMonitors(server, expected);
}

bool Session::waitForXMonitors(const QString &server, QList<XMonitor> expected, bool sizes)
{
    std::ranges::sort(expected, {},
                      [](const XMonitor &monitor) { return std::pair(monitor.geometry.x(), monitor.geometry.y()); });
    const auto alike = [sizes](const XMonitor &seen, const XMonitor &wanted) {
        return seen.primary == wanted.primary
               && (sizes ? seen.geometry == wanted.geometry : seen.geometry.topLeft() == wanted.geometry.topLeft());
    };
    QList<XMonitor> seen;
    return QTest::qWaitFor([&] { return std::ranges::equal(seen = monitors(), expected, alike); }, kPatienceMs)
           || fail(QStringLiteral("%1's monitors are %2, not %3%4")
                       .arg(server, Described(seen), Described(expected),
                            sizes ? QString() : QStringLiteral(" at those places")));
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
        return service->name() == QLatin1StringView("Xvfb") || service->name() == QLatin1StringView("Xephyr")
               || service->name() == QLatin1StringView("weston");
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

} // namespace e2e
