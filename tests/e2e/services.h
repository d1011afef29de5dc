// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

#include <sys/types.h>

// The processes a session starts, and the sweep that ends what they leave behind.
namespace e2e {

// The major version that the program on PATH tells of itself with --version ("mutter 48.4",
// "wine-10.0"): the first number; 0 where it tells none.
int MajorVersion(const QString &program);

// How long a test waits for what the program or its surroundings do in the end: long enough for
// a loaded machine with two cores. How fast they do it is the benchmark's business.
inline constexpr int kPatienceMs = 30000;

// Which processes a service sees, and which go with it. Shared: it runs among the machine's.
// Own: in a process namespace of its own with a /proc of its own, where it sees none of the
// machine's processes and none sees it there (a program that runs once per user runs beside
// the user's own), and where everything it starts, detached or not, ends with it, even when the
// test is killed. Where no such namespace can be had, it runs among the machine's processes
// under a keeper (keeper.cpp), with which everything it starts still ends so.
enum class Processes { Shared, Own };
// Why services with processes of their own can have no process namespace here, in one line
// that says what would give one; empty where they can. The kernel gives an ordinary user no
// user namespace inside a chroot, nor where it is set to keep them from ordinary users
// (Ubuntu's AppArmor from 24.04 on); a container may forbid namespaces even to root; and where
// neither the root nor /proc is a mount point, a /proc of their own would show among the
// machine's mounts. Asked of the unshare first on the test's PATH, once for each PATH.
QString NoProcessesOfTheirOwn();

// One process the session started, in a process group of its own so that whatever it starts in
// turn goes with it. It gets SIGTERM when the test process dies, however it dies (SIGKILL with
// processes of its own). What it starts that leaves its group is the session's to end: the test
// process takes in the processes that its own leave behind, and the session ends what carries
// its runtime folder as it goes.
class Service
{
public:
    Service(QString name, const QProcessEnvironment &environment, Processes processes = Processes::Shared);
    ~Service();
    Q_DISABLE_COPY_MOVE(Service)

    static std::unique_ptr<Service> started(const QString &name, const QString &program, const QStringList &arguments,
                                            const QProcessEnvironment &environment,
                                            Processes processes = Processes::Shared);

    QProcess &process() { return process_; }
    const QString &name() const { return name_; }
    // The process id it had, also once it has ended: with processes of its own, the program's
    // own, as the machine and its buses see it, not that of unshare or the keeper, which hold them.
    qint64 pid() const { return pid_; }
    void stop();

private:
    QString name_;
    Processes processes_;
    QProcess process_;
    pid_t leader_ = 0; // the process started, which leads the group: the program, unshare or the keeper
    qint64 pid_ = 0;
};

// The processes of the machine whose environment holds the variable at the value, each by its
// id and command line: what a session leaves running once it has gone is none.
QStringList ProcessesWith(const QString &variable, const QString &value);
// Waits until no process has the runtime folder (XDG_RUNTIME_DIR) in its environment, as none
// has once the session that made it has gone; what still has it then, as ProcessesWith tells.
QStringList LeftRunning(const QString &runtimeDir);

// Whether a client's connection to the Unix socket is refused: nothing serves there.
bool Refuses(const QByteArray &socketName);
// What a client's connection to the Unix socket meets: 0 when a server takes it, else the error
// (ECONNREFUSED where nothing serves).
int ConnectError(const QByteArray &socketName);

// Ends what a session's services left running, detached ones too (a daemon's double fork and
// setsid()), by the session's runtime folder in their environment, sparing the services that
// still run and what is in their groups. Those the test process took in are its to reap; a
// process of anyone else's, a plain QProcess's too, stays its owner's to end and to reap.
void EndLeftBehind(const QString &runtimeDir);

// Reads the first line a process prints on its standard output, as Xvfb -displayfd and
// dbus-daemon --print-address do once they serve.
QString FirstLine(QProcess &process, int timeoutMs);

} // namespace e2e
