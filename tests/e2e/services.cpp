// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "services.h"

#include "text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e {

namespace {

// What a process is given to end by itself once asked to.
constexpr int kStopTimeoutMs = 3000;

// Whether the path is the root of a mount, as the kernel tells from Linux 5.8 on (not where it
// cannot tell): the kernel changes the propagation of a mount only there.
bool MountRoot(const char *path)
{
    struct statx status;
    return ::statx(AT_FDCWD, path, AT_NO_AUTOMOUNT, 0, &status) == 0
           && (status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0
           && (status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

// What unshare is to make of the mounts' propagation in the new mount namespace, so that the
// machine's mounts see nothing of the new /proc; empty where no way is safe. Where the root is
// a mount, all of them are made private. Where it is not, as in a plain chroot, the kernel
// refuses that; they are left as they are, and unshare makes /proc alone private before it
// mounts the new one there, which takes a /proc that is a mount: on one that is not, unshare
// from util-linux 2.39 on goes on regardless, and the new /proc would join the machine's mounts.
QString Propagation()
{
    if (MountRoot("/"))
        return QStringLiteral("private");
    if (MountRoot("/proc"))
        return QStringLiteral("unchanged");
    return {};
}

// unshare's arguments that start the program with processes of its own.
QStringList Apart(const QString &program)
{
    // An ordinary user has a namespace of processes in a user namespace of its own, where it
    // keeps its user id; root needs none, and may have none inside a chroot.
    QStringList apart;
    if (::geteuid() != 0)
        apart << QStringLiteral("--user") << QStringLiteral("--map-current-user");
    apart << QStringLiteral("--pid") << QStringLiteral("--fork") << QStringLiteral("--kill-child")
          << QStringLiteral("--mount-proc") << QStringLiteral("--propagation") << Propagation() << QStringLiteral("--")
          << program;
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
     "or root, gives one"},
    {"user/max_user_namespaces", "0",
     "the kernel is set to give no user namespace: sysctl user.max_user_namespaces above 0, or root, gives one"},
    {"kernel/unprivileged_userns_clone", "0",
     "the kernel keeps user namespaces from ordinary users: sysctl kernel.unprivileged_userns_clone=1, or root, "
     "gives one"},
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
    return Text("the kernel gives this user no user namespace here (inside a chroot, say): root, or a user outside "
                "the chroot, has one");
}

// The services that run, by the process the test started for each, which leads its group:
// what they started is theirs to end.
std::set<pid_t> &Running()
{
    static std::set<pid_t> running;
    return running;
}

} // namespace

int MajorVersion(const QString &program)
{
    QProcess told;
    told.start(program, {QStringLiteral("--version")});
    told.waitForFinished(kPatienceMs);
    return QRegularExpression(QStringLiteral("(\\d+)"))
        .match(QString::fromLocal8Bit(told.readAllStandardOutput()))
        .captured(1)
        .toInt();
}

QString NoProcessesOfTheirOwn()
{
    // Asked once for each PATH the test gives it, which says which unshare answers.
    static std::map<QString, QString> answers;
    const QString path = qEnvironmentVariable("PATH");
    if (const auto known = answers.find(path); known != answers.end())
        return known->second;
    QString why;
    if (Propagation().isEmpty()) {
        why = Text("no process namespace is to be had here safely: neither / nor /proc is a mount point, so that a "
                   "/proc of their own would show among the machine's mounts: mount proc on /proc, or / onto itself");
    } else {
        QProcess probe;
        probe.start(QStringLiteral("unshare"), Apart(QStringLiteral("true")));
        if (!probe.waitForFinished(kPatienceMs) || probe.exitStatus() != QProcess::NormalExit
            || probe.exitCode() != 0) {
            QString refusal = QString::fromLocal8Bit(probe.readAllStandardError()).trimmed();
            if (refusal.isEmpty())
                refusal = probe.errorString();
            why = QStringLiteral("no process namespace is to be had here (%1): %2").arg(refusal, Remedy());
        }
    }
    return answers[path] = why;
}

Service::Service(QString name, const QProcessEnvironment &environment, Processes processes)
    : name_(std::move(name))
    , processes_(processes)
{
    process_.setProcessEnvironment(environment);
    // unshare holds off SIGTERM while its namespace runs; SIGKILL takes the namespace with it.
    // (The keeper asks for SIGTERM in its place, to end what it holds first.)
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
    const QString why = processes == Processes::Own ? NoProcessesOfTheirOwn() : QString();
    if (processes == Processes::Shared) {
        service->process_.start(program, arguments);
    } else if (why.isEmpty()) {
        service->process_.start(QStringLiteral("unshare"), Apart(program) + arguments);
    } else {
        qInfo("%s runs among the machine's processes under a keeper that ends what it leaves behind, since %s",
              qPrintable(name), qPrintable(why));
        service->process_.start(QCoreApplication::applicationDirPath() + QStringLiteral("/keeper"),
                                QStringList{QString::number(::getpid()), program} + arguments);
    }
    service->process_.waitForStarted();
    service->leader_ = pid_t(service->process_.processId());
    service->pid_ = service->leader_;
    if (service->leader_ > 0)
        Running().insert(service->leader_);
    if (processes == Processes::Own && service->leader_ > 0) {
        // The only child of unshare or the keeper, the program (as the namespace's first
        // process); their own id while they have none, should they end first.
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

} // namespace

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

} // namespace e2e
