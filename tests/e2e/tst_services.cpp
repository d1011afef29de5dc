// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "session.h"
#include "unsharestandin.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <cstdio>

#include <grp.h>
#include <unistd.h>

// What a session's services leave behind when they detach themselves, as a daemon does (a
// double fork and setsid()), is gone once the session has: after a test that passes, one that
// fails, and, for a service with processes of its own, one that is killed. A test of this
// executable's own (Leaver) starts the service and ends each way, in a process of its own.
class tst_Services : public QObject
{
    Q_OBJECT

public:
    enum class Ending { Passes, Fails, Killed };
    Q_ENUM(Ending)

private slots:
    void init();

    void endsWhatTheyLeaveBehind_data();
    void endsWhatTheyLeaveBehind();
    void sparesOthersProcesses();
    void withoutNamespaces_data();
    void withoutNamespaces();
};

namespace {

constexpr auto kLeaverArgument = "--leave-behind";

// Whether both sleeps of the detaching service below run with the runtime folder, the service's
// own and the one it left; running, what does. (A process's environment reads empty while it is
// in exec; unshare, which holds processes of their own, has the folder too.)
bool BothSleep(const QString &runtimeDir, QStringList &running)
{
    running = e2e::ProcessesWith(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    return running.filter(QStringLiteral("(sleep 600)")).size() == 2;
}

// A service that leaves a process behind, out of its group and session, and runs on itself.
const QStringList kDetaching{QStringLiteral("-c"), QStringLiteral("(setsid sleep 600 &); exec sleep 600")};

// A test that starts the detaching service in a session, says the session's runtime folder,
// which the service's processes have in their environment, on a line of its own, and then, once
// it has read a line, passes or fails as it was told. Killed, it waits on until it is.
class Leaver : public QObject
{
    Q_OBJECT

public:
    Leaver(bool fails, e2e::Processes processes)
        : fails_(fails)
        , processes_(processes)
    {
    }

private slots:
    void leaves()
    {
        e2e::Session session;
        const auto service = e2e::Service::started(QStringLiteral("detaching"), QStringLiteral("/bin/sh"), kDetaching,
                                                   session.environment(), processes_);
        const QString runtimeDir = session.environment().value(QStringLiteral("XDG_RUNTIME_DIR"));
        QStringList running;
        QVERIFY2(QTest::qWaitFor([&] { return BothSleep(runtimeDir, running); }, e2e::kPatienceMs),
                 qPrintable(running.join(QStringLiteral(", "))));
        // The service's id is the program's own (sh, which became the sleep that stays in its
        // group), not that of what holds its processes.
        QVERIFY2(running.contains(QStringLiteral("%1 (sleep 600)").arg(service->pid())),
                 qPrintable(QStringLiteral("%1 among %2").arg(service->pid()).arg(running.join(QStringLiteral(", ")))));
        std::printf("runtime %s\n", qPrintable(runtimeDir));
        std::fflush(stdout);
        char line[2];
        QVERIFY(std::fgets(line, sizeof line, stdin));
        QVERIFY2(!fails_, "failing as told");
    }

private:
    bool fails_;
    e2e::Processes processes_;
};

// Starts the executable, this one or a copy, as a Leaver that passes or fails, and reads what it
// says until it says its runtime folder or ends; the folder, empty if it ended first.
QString StartLeaver(QProcess &leaver, const QString &executable, bool fails, e2e::Processes processes, QByteArray &said)
{
    leaver.start(executable,
                 {QLatin1StringView(kLeaverArgument), QString::number(fails), QString::number(int(processes))});
    const bool told = QTest::qWaitFor(
        [&] {
            said += leaver.readAllStandardOutput();
            return (said.contains("runtime ") && said.endsWith('\n')) || leaver.state() == QProcess::NotRunning;
        },
        e2e::kPatienceMs);
    if (!told || !said.contains("runtime "))
        return {};
    const QByteArray line = said.mid(said.indexOf("runtime ")).trimmed();
    return QString::fromLocal8Bit(line.mid(line.indexOf(' ') + 1));
}

} // namespace

void tst_Services::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void tst_Services::endsWhatTheyLeaveBehind_data()
{
    QTest::addColumn<e2e::Processes>("processes");
    QTest::addColumn<Ending>("ending");
    QTest::newRow("shared, passes") << e2e::Processes::Shared << Ending::Passes;
    QTest::newRow("shared, fails") << e2e::Processes::Shared << Ending::Fails;
    QTest::newRow("own, passes") << e2e::Processes::Own << Ending::Passes;
    QTest::newRow("own, fails") << e2e::Processes::Own << Ending::Fails;
    // Killed, the test has no say: the kernel ends the namespace with unshare, which it kills
    // with the test, or tells the keeper of the test's death. (ctest kills a test that runs out
    // of time with all its descendants, those it took in among them.)
    QTest::newRow("own, killed") << e2e::Processes::Own << Ending::Killed;
}

void tst_Services::endsWhatTheyLeaveBehind()
{
    QFETCH(e2e::Processes, processes);
    QFETCH(Ending, ending);
    QProcess leaver;
    const auto reaped = qScopeGuard([&] {
        leaver.kill();
        leaver.waitForFinished(e2e::kPatienceMs);
    });
    QByteArray said;
    const QString runtimeDir =
        StartLeaver(leaver, QCoreApplication::applicationFilePath(), ending == Ending::Fails, processes, said);
    QVERIFY2(!runtimeDir.isEmpty(), said.constData());
    QStringList running;
    QVERIFY2(BothSleep(runtimeDir, running), qPrintable(running.join(QStringLiteral(", "))));

    if (ending == Ending::Killed) {
        leaver.kill();
        QVERIFY(leaver.waitForFinished(e2e::kPatienceMs));
        QCOMPARE(leaver.exitStatus(), QProcess::CrashExit);
    } else {
        leaver.write("\n");
        QVERIFY(leaver.waitForFinished(e2e::kPatienceMs));
        QCOMPARE(leaver.exitStatus(), QProcess::NormalExit);
        QCOMPARE(leaver.exitCode(), ending == Ending::Fails ? 1 : 0);
    }
    const QStringList left = e2e::LeftRunning(runtimeDir);
    QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("still running: ") + left.join(QStringLiteral(", "))
                                        + QStringLiteral("\nthe test said: ") + QString::fromLocal8Bit(said)));
}

// The session ends what it started, not the test's own processes (nor another session's): a
// plain QProcess of the test's runs on through the session's end, and hears its own exit.
void tst_Services::sparesOthersProcesses()
{
    QProcess own;
    const auto ended = qScopeGuard([&] {
        own.kill();
        own.waitForFinished(e2e::kPatienceMs);
    });
    own.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    QVERIFY2(own.waitForStarted(e2e::kPatienceMs), qPrintable(own.errorString()));
    const qint64 id = own.processId();
    QString runtimeDir;
    {
        e2e::Session session;
        runtimeDir = session.environment().value(QStringLiteral("XDG_RUNTIME_DIR"));
        const auto service = e2e::Service::started(QStringLiteral("detaching"), QStringLiteral("/bin/sh"), kDetaching,
                                                   session.environment());
        QStringList running;
        QVERIFY2(QTest::qWaitFor([&] { return BothSleep(runtimeDir, running); }, e2e::kPatienceMs),
                 qPrintable(running.join(QStringLiteral(", "))));
    }
    const QStringList left = e2e::LeftRunning(runtimeDir);
    QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("still running: ") + left.join(QStringLiteral(", "))));
    // A process that has ended, reaped or not, has no command line.
    QFile command(QStringLiteral("/proc/%1/cmdline").arg(id));
    const QByteArray words = command.open(QIODevice::ReadOnly) ? command.readAll() : QByteArray();
    QVERIFY2(words.contains("sleep"),
             qPrintable(QStringLiteral("the test's own process %1 has gone with the session").arg(id)));
    own.terminate();
    QVERIFY(own.waitForFinished(e2e::kPatienceMs));
    QCOMPARE(own.exitStatus(), QProcess::CrashExit);
}

// A service with processes of its own where the kernel refuses what unshare asks of it, as a
// stand-in for unshare first on the PATH has it: a test that starts one runs it in a namespace
// with the real unshare where what it asks is allowed, and under the keeper where it is not,
// saying why; either way it leaves nothing behind.
void tst_Services::withoutNamespaces_data()
{
    QTest::addColumn<e2e::Refusal>("refusal");
    QTest::addColumn<bool>("ordinaryUser"); // as nobody, when the test runs as root
    QTest::newRow("the root no mount point (a plain chroot)") << e2e::Refusal::RootNoMountPoint << false;
    QTest::newRow("no user namespace for a user (a chroot, AppArmor, user.max_user_namespaces=0)")
        << e2e::Refusal::NoUserNamespace << true;
    QTest::newRow("no namespace even for root (a container)") << e2e::Refusal::NoNamespace << false;
}

void tst_Services::withoutNamespaces()
{
    QFETCH(e2e::Refusal, refusal);
    QFETCH(bool, ordinaryUser);
    // Open to the leaver, which may run as another user, from a copy of this executable there,
    // with a copy of the keeper beside it.
    const e2e::UnshareStandIn standIn(refusal);
    QVERIFY(!standIn.folder().isEmpty());
    const QString executable = standIn.copy(QCoreApplication::applicationFilePath(), QStringLiteral("leaver"));
    const QString keeper =
        standIn.copy(QCoreApplication::applicationDirPath() + QStringLiteral("/keeper"), QStringLiteral("keeper"));
    QVERIFY(!executable.isEmpty() && !keeper.isEmpty());

    QProcess leaver;
    const auto reaped = qScopeGuard([&] {
        leaver.kill();
        leaver.waitForFinished(e2e::kPatienceMs);
    });
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), standIn.folder() + u':' + environment.value(QStringLiteral("PATH")));
    leaver.setProcessEnvironment(environment);
    if (ordinaryUser && ::geteuid() == 0) {
        leaver.setChildProcessModifier([] {
            constexpr uid_t kNobody = 65534;
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                ::_exit(127);
        });
    }
    QByteArray said;
    const QString runtimeDir = StartLeaver(leaver, executable, false, e2e::Processes::Own, said);
    QVERIFY2(!runtimeDir.isEmpty(), said.constData());
    const QStringList kept =
        e2e::ProcessesWith(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir).filter(QStringLiteral("(%1 ").arg(keeper));
    leaver.write("\n");
    QVERIFY(leaver.waitForFinished(e2e::kPatienceMs));
    said += leaver.readAll();
    QVERIFY2(leaver.exitStatus() == QProcess::NormalExit && leaver.exitCode() == 0, said.constData());
    const QByteArray calls = standIn.calls();
    QVERIFY2(!calls.isEmpty(), "the stand-in for unshare was not asked");
    // Where the root is no mount point, unshare is told to leave the mounts' propagation as it
    // is, which the stand-in lets through: the real unshare then answers the leaver as it
    // answered this test.
    const QString refused = refusal == e2e::Refusal::RootNoMountPoint && calls.contains(" --propagation unchanged ")
                                ? e2e::NoProcessesOfTheirOwn()
                                : e2e::RefusalMessage(refusal);
    if (refused.isEmpty())
        QVERIFY2(kept.isEmpty(), said.constData());
    else
        QVERIFY2(kept.size() == 1 && said.contains(refused.toLocal8Bit()), said.constData());
    const QStringList left = e2e::LeftRunning(runtimeDir);
    QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("still running: ") + left.join(QStringLiteral(", "))));
}

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    if (argc == 4 && qstrcmp(argv[1], kLeaverArgument) == 0) {
        Leaver leaver(qstrcmp(argv[2], "1") == 0, e2e::Processes(QByteArray(argv[3]).toInt()));
        return QTest::qExec(&leaver, 1, argv);
    }
    tst_Services test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_services.moc"
