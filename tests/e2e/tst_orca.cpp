// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT
#include "atspi.h"
#include "design.h"
#include "session.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <X11/keysym.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

// A real screen reader, Orca, on the session's X server and buses, reading the program to a
// user who only listens: what it says at start, on a key and on each Tab, word for word as its
// debug output logs each utterance.
class tst_Orca : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void speaks_data();
    void speaks();

private:
    QString runtimeDir_; // the last session's, which every process it started was given
    QTemporaryDir userBin_;
    QProcess usersOrca_;
};

namespace {

constexpr int kStartTimeoutMs = 20000;
// Orca may be slow to notice a new window on a busy machine.
constexpr int kSpeechTimeoutMs = 60000;

// Orca's debug output, as Orca writes it. Orca opens its debug file as Python opens any file:
// a regular file buffered in blocks, so that an utterance would show only once more output has
// followed it, but a terminal buffered by the line. So Orca's debug file is the far end of a
// pseudo-terminal, raw so that its lines come through as written, and a thread reads it as
// they come, so that Orca never waits for the test to read.
class DebugOutput
{
public:
    DebugOutput()
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            return;
        path_ = QString::fromLocal8Bit(::ptsname(master_));
        // Held open here as well, so that the terminal stays up while Orca opens and closes it.
        far_ = ::open(QFile::encodeName(path_).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios raw{};
        if (far_ < 0 || ::tcgetattr(far_, &raw) != 0)
            return;
        ::cfmakeraw(&raw);
        if (::tcsetattr(far_, TCSANOW, &raw) != 0)
            return;
        reader_ = std::jthread([this](std::stop_token stop) { read(stop); });
    }
    ~DebugOutput()
    {
        reader_ = {};
        for (int fd : {far_, master_}) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    Q_DISABLE_COPY_MOVE(DebugOutput)

    // The file to give Orca; empty when no terminal could be had.
    QString path() const { return reader_.joinable() ? path_ : QString(); }

    // The whole lines written since the last call.
    QStringList lines()
    {
        QByteArray more;
        {
            const QMutexLocker locker(&mutex_);
            more.swap(unread_);
        }
        pending_ += more;
        QStringList complete;
        for (qsizetype end; (end = pending_.indexOf('\n')) >= 0; pending_.remove(0, end + 1))
            complete << QString::fromUtf8(pending_.left(end));
        return complete;
    }

private:
    void read(const std::stop_token &stop)
    {
        char buffer[4096];
        pollfd readable{.fd = master_, .events = POLLIN, .revents = 0};
        while (!stop.stop_requested()) {
            // A while at a time, to see the stop.
            if (::poll(&readable, 1, 100) <= 0)
                continue;
            const ssize_t size = ::read(master_, buffer, sizeof buffer);
            if (size <= 0)
                return;
            const QMutexLocker locker(&mutex_);
            unread_.append(buffer, size);
        }
    }

    int master_ = -1;
    int far_ = -1;
    QString path_;
    QMutex mutex_;
    QByteArray unread_;  // read by the thread, not yet taken
    QByteArray pending_; // taken, not yet a whole line
    std::jthread reader_;
};

// What a process has printed so far, on either channel.
QString Output(QProcess &process)
{
    return QString::fromLocal8Bit(process.readAllStandardOutput() + process.readAllStandardError());
}

// What Orca said and logged over one step of the test.
struct Heard {
    QStringList speech;
    QStringList logged;

    // The first of the lines that Orca has not logged after the ones before it; empty when it
    // has logged them all in turn.
    QString firstUnlogged(const QList<QRegularExpression> &lines) const
    {
        auto from = logged.cbegin();
        for (const QRegularExpression &line : lines) {
            from = std::find_if(from, logged.cend(), [&](const QString &text) { return line.match(text).hasMatch(); });
            if (from == logged.cend())
                return line.pattern();
            ++from;
        }
        return {};
    }
};

// Orca with a home, settings and caches of its own, so that nothing of the user's reaches it
// and it leaves nothing behind; it speaks to its debug output, and echoes no keys. Orca runs
// once per user: at its start it looks for another process of the user named orca (pgrep -u
// UID -x orca), and ends if it finds one, whatever that one's display, buses or home. So it
// runs with processes of its own, where it sees neither the user's Orca nor those of other test
// runs, and runs beside them; where none can be had, it runs among the machine's with a pgrep
// of its own first on its PATH, which finds only the processes of its session. It speaks
// through a speech-dispatcher of its own that plays nothing, so that the machine's
// synthesizers, its sound or the lack of one, and the user's speech settings change nothing of
// what it says.
class Orca
{
public:
    [[nodiscard]] bool start(const e2e::Session &session)
    {
        if (!home_.isValid())
            return fail(QStringLiteral("no temporary directory"));
        if (debug_.path().isEmpty())
            return fail(QStringLiteral("no pseudo-terminal for Orca's debug output"));
        environment_ = session.environment();
        environment_.insert(QStringLiteral("HOME"), home_.path());
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            environment_.insert(QLatin1StringView(name), home_.filePath(QLatin1StringView(name)));
        environment_.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        if (!e2e::NoProcessesOfTheirOwn().isEmpty()) {
            processes_ = e2e::Processes::Shared;
            if (!findOnlyTheSession())
                return false;
        }
        if (!readVersion() || !startSpeech())
            return false;
        service_ = e2e::Service::started(
            QStringLiteral("orca"), QStringLiteral("orca"),
            {QStringLiteral("--disable=key-echo"), QStringLiteral("--debug-file=") + debug_.path()}, environment_,
            processes_);
        const bool logging = QTest::qWaitFor(
            [&] {
                take();
                return !heard_.logged.isEmpty() || service_->process().state() != QProcess::Running;
            },
            kStartTimeoutMs);
        return (logging && service_->process().state() == QProcess::Running)
               || fail(QStringLiteral("Orca did not start: ") + Output(service_->process()));
    }

    // Orca's release: 43, 48, ...; known once it has started.
    int release() const { return release_; }

    // Waits until Orca has registered its listeners for the events the steps rely on: it
    // greets before it listens, and a program's window that comes up in between goes unheard.
    [[nodiscard]] bool waitUntilListening(const e2e::Session &session)
    {
        const QStringList needed{QStringLiteral("Window:Activate:"), QStringLiteral("Object:StateChanged:Focused"),
                                 QStringLiteral("Object:ValueChanged:"),
                                 QStringLiteral("Object:PropertyChange:AccessibleDescription")};
        const e2e::ScreenReader registry(session.accessibilityBus());
        QStringList registered;
        const bool listening = QTest::qWaitFor(
            [&] {
                registered = registry.eventsListenedToBy(service_->pid());
                return std::ranges::all_of(needed, [&](const QString &event) { return registered.contains(event); });
            },
            kStartTimeoutMs);
        return listening
               || fail(QStringLiteral("Orca listens to %1, not all of %2")
                           .arg(registered.join(QStringLiteral(", ")), needed.join(QStringLiteral(", "))));
    }

    // What Orca says and logs from the end of the last step on, once it has said as many
    // utterances as expected and logged the lines in turn; what came until the bound ran out
    // or Orca ended if it has not.
    Heard next(qsizetype utterances, const QList<QRegularExpression> &lines = {})
    {
        const bool heard = QTest::qWaitFor(
            [&] {
                take();
                return (heard_.speech.size() >= utterances && heard_.firstUnlogged(lines).isEmpty())
                       || service_->process().state() != QProcess::Running;
            },
            kSpeechTimeoutMs);
        // What Orca logged last, once the bound has run out: the comparison that follows fails,
        // and these tell why.
        if (!heard) {
            constexpr qsizetype kLastLines = 40;
            qInfo().noquote()
                << "Orca's last lines:\n"
                << heard_.logged.mid(std::max<qsizetype>(0, heard_.logged.size() - kLastLines)).join(u'\n');
        }
        return std::exchange(heard_, {});
    }

    // How Orca ended, when it has: it refuses to run beside another Orca of the same user.
    QString ended() const
    {
        if (service_->process().state() == QProcess::Running)
            return {};
        return QStringLiteral("Orca ended with status %1 (is another Orca of this user running?) %2")
            .arg(service_->process().exitCode())
            .arg(Output(service_->process()));
    }

    QString failure() const { return failure_; }

private:
    bool fail(const QString &reason)
    {
        failure_ = reason;
        return false;
    }

    // A pgrep first on Orca's PATH that, asked for processes by name, finds those of the
    // session alone (its runtime folder in their environment), whoever else runs one.
    bool findOnlyTheSession()
    {
        const QDir bin(home_.filePath(QStringLiteral("bin")));
        QFile pgrep(bin.filePath(QStringLiteral("pgrep")));
        if (!bin.mkpath(QStringLiteral(".")) || !pgrep.open(QIODevice::WriteOnly)
            || pgrep.write("#!/bin/sh\nfor name; do :; done\nfor process in /proc/[0-9]*; do\n"
                           "    [ \"$(cat \"$process/comm\" 2>/dev/null)\" = \"$name\" ] || continue\n"
                           "    tr '\\0' '\\n' <\"$process/environ\" 2>/dev/null |\n"
                           "        grep -qxF \"XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR\" && echo \"${process#/proc/}\"\n"
                           "done\nexit 0\n")
                   < 0
            || !pgrep.flush() || !pgrep.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return fail(QStringLiteral("cannot write %1").arg(pgrep.fileName()));
        environment_.insert(QStringLiteral("PATH"), bin.path() + u':' + environment_.value(QStringLiteral("PATH")));
        return true;
    }

    // speech-dispatcher with one output module, the generic one running a command that says
    // nothing, and ALSA's null device as its sound (the module opens one, though it plays
    // nothing through it); on a socket of its own, which Orca's speech client is told of, and
    // with nothing to start another should that client miss it.
    bool startSpeech()
    {
        const QDir speech(home_.filePath(QStringLiteral("speech-dispatcher")));
        QFile configuration(speech.filePath(QStringLiteral("speechd.conf")));
        QFile module(speech.filePath(QStringLiteral("modules/silent.conf")));
        if (!speech.mkpath(QStringLiteral("modules")) || !configuration.open(QIODevice::WriteOnly)
            || !module.open(QIODevice::WriteOnly))
            return fail(QStringLiteral("cannot write speech-dispatcher's configuration in %1").arg(speech.path()));
        configuration.write("AudioOutputMethod \"alsa\"\nAudioALSADevice \"null\"\n"
                            "AddModule \"silent\" \"sd_generic\" \"silent.conf\"\nDefaultModule silent\n");
        // Without a voice, the generic module takes its synthesizer for a missing one.
        module.write("GenericExecuteSynth \"true\"\nAddVoice \"en\" \"MALE1\" \"silent\"\n");
        if (!configuration.flush() || !module.flush())
            return fail(QStringLiteral("cannot write speech-dispatcher's configuration in %1").arg(speech.path()));
        const QString socket = speech.filePath(QStringLiteral("speechd.sock"));
        speech_ = e2e::Service::started(QStringLiteral("speech-dispatcher"), QStringLiteral("speech-dispatcher"),
                                        {QStringLiteral("--run-single"), QStringLiteral("--timeout"),
                                         QStringLiteral("0"), QStringLiteral("--config-dir"), speech.path(),
                                         QStringLiteral("--socket-path"), socket},
                                        environment_, processes_);
        environment_.insert(QStringLiteral("SPEECHD_ADDRESS"), QStringLiteral("unix_socket:") + socket);
        environment_.insert(QStringLiteral("SPEECHD_CMD"), QStringLiteral("/bin/false"));
        const bool serving = QTest::qWaitFor(
            [&] { return !e2e::Refuses(QFile::encodeName(socket)) || speech_->process().state() != QProcess::Running; },
            kStartTimeoutMs);
        return (serving && speech_->process().state() == QProcess::Running)
               || fail(
                   QStringLiteral("speech-dispatcher does not serve %1: %2").arg(socket, Output(speech_->process())));
    }

    // "43.1" from Orca 43; "Orca version 48.1, AT-SPI2 version: ..." from Orca 48.
    bool readVersion()
    {
        QProcess orca;
        orca.setProcessEnvironment(environment_);
        orca.start(QStringLiteral("orca"), {QStringLiteral("--version")});
        const bool answered = orca.waitForFinished(kStartTimeoutMs);
        const QString version = QString::fromLocal8Bit(orca.readAll());
        const QRegularExpressionMatch number = QRegularExpression(QStringLiteral("(\\d+)\\.\\d+")).match(version);
        release_ = number.captured(1).toInt();
        return (answered && release_ > 0) || fail(QStringLiteral("orca --version says: ") + version);
    }

    // Takes what Orca has logged since the last look.
    void take()
    {
        static const QRegularExpression utterance(QStringLiteral("SPEECH OUTPUT: '(.*)'(?: ?\\{.*\\})?$"));
        for (const QString &line : debug_.lines()) {
            heard_.logged << line;
            const QRegularExpressionMatch match = utterance.match(line);
            if (match.hasMatch())
                heard_.speech << match.captured(1);
        }
    }

    QTemporaryDir home_;
    DebugOutput debug_;
    QProcessEnvironment environment_;
    int release_ = 0;
    e2e::Processes processes_ = e2e::Processes::Own;
    std::unique_ptr<e2e::Service> speech_; // declared before Orca, so that it ends after Orca
    std::unique_ptr<e2e::Service> service_;
    Heard heard_;
    QString failure_;
};

// One step and what was said, in one line, so that a failure shows both in full.
QString Said(const char *step, const QStringList &speech)
{
    return QLatin1StringView(step) + QStringLiteral(": ") + speech.join(QStringLiteral(" | "));
}

// What differs between Orca's releases, Debian 12's Orca 43 and Debian 13's 48.
class OrcaRelease
{
public:
    explicit OrcaRelease(int release)
        : newer_(release >= 47)
    {
    }

    // A scroll bar that gets the focus: its name, role and value. From Orca 47 on, the value
    // also as a whole percentage of the bar's range, rounded down as Orca rounds it.
    QString scrollBar(const char *name, int value) const
    {
        QString speech = QStringLiteral("%1 scroll bar %2").arg(QLatin1StringView(name)).arg(value);
        if (newer_)
            speech += QStringLiteral(" %1 percent").arg(value * 100 / (kChannelScroll.max - kChannelScroll.min));
        return speech + u'.';
    }

    // A push button that gets the focus: its name and role. Orca 43 names a role as the
    // program's toolkit does; from Orca 47 on, as the AT-SPI library does, which calls a push
    // button a "button" from at-spi2-core 2.54 on (Debian 13's).
    QString pushButton(const char *name) const
    {
        return QLatin1StringView(name) + QLatin1StringView(newer_ ? " button." : " push button.");
    }

    // What Orca logs once it has heard that the swatch's description changed, and can say the
    // new one. Orca 43 logs the object as [text | Mixed color], Orca 48 as [text: 'Mixed
    // color']. From Orca 47 on, Orca keeps every description it has said for up to two
    // seconds, through a change, until a thread of its own forgets them all at once.
    QList<QRegularExpression> swatchDescriptionChanged() const
    {
        QList<QRegularExpression> lines{QRegularExpression(QStringLiteral(
            "object:property-change:accessible-description for \\[text(?: \\| Mixed color|: 'Mixed color')\\]"))};
        if (newer_)
            lines << QRegularExpression(QStringLiteral("GENERATOR: Clearing cache\\.$"));
        return lines;
    }

private:
    bool newer_;
};

struct Step {
    const char *what;
    quint32 keysym;
    QList<quint32> modifiers;
    QStringList speech;
    // What Orca logs on the way, in turn.
    QList<QRegularExpression> logged = {};
};

} // namespace

// The user's own Orca, as the test's Orca looks for it: a process of the user named orca, which
// runs through the whole test.
void tst_Orca::initTestCase()
{
    const QString orca = userBin_.filePath(QStringLiteral("orca"));
    QVERIFY(userBin_.isValid() && QFile::copy(QStringLiteral("/bin/sleep"), orca));
    usersOrca_.start(orca, {QStringLiteral("600")});
    QVERIFY2(usersOrca_.waitForStarted(kStartTimeoutMs), qPrintable(usersOrca_.errorString()));
}

void tst_Orca::cleanupTestCase()
{
    QCOMPARE(usersOrca_.state(), QProcess::Running);
    usersOrca_.kill();
    usersOrca_.waitForFinished(kStartTimeoutMs);
}

void tst_Orca::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

// Orca, its speech-dispatcher and all they started have gone with the session, pass or fail.
void tst_Orca::cleanup()
{
    const QStringList left = e2e::LeftRunning(runtimeDir_);
    QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("still running: ") + left.join(QStringLiteral(", "))));
}

void tst_Orca::speaks()
{
    QFETCH(std::optional<int>, busDelayMs);
    QFETCH(bool, heldUntilFocused);
    e2e::Session session({.accessibilityBusDelayMs = busDelayMs});
    runtimeDir_ = session.environment().value(QStringLiteral("XDG_RUNTIME_DIR"));
    QVERIFY2(session.start(), qPrintable(session.failure()));
    Orca orca;
    QVERIFY2(orca.start(session), qPrintable(orca.failure()));
    const QStringList greeting{QStringLiteral("Screen reader on.")};
    const QStringList greeted = orca.next(greeting.size()).speech;
    const QString ended = orca.ended(); // it reads Orca's output: once
    QVERIFY2(ended.isEmpty(), qPrintable(ended));
    QCOMPARE(Said("Orca starts", greeted), Said("Orca starts", greeting));
    QVERIFY2(orca.waitUntilListening(session), qPrintable(orca.failure()));

    QVERIFY2(heldUntilFocused ? session.startProgramBeforeAccessibilityBus() : session.startProgram(),
             qPrintable(session.failure()));
    // The window's title, then the focused control by its name, role and value.
    const OrcaRelease release(orca.release());
    const QStringList atStart{QStringLiteral("Color Configure."), release.scrollBar("Red", 0)};
    QCOMPARE(Said("the program starts", orca.next(atStart.size()).speech), Said("the program starts", atStart));

    // The swatch is read with the colour it shows; after a change of colour too.
    const QList<QRegularExpression> descriptionChanged = release.swatchDescriptionChanged();
    const Step steps[] = {
        {"Right", XK_Right, {}, {QStringLiteral("1")}, descriptionChanged},
        {"Tab", XK_Tab, {}, {release.scrollBar("Green", 0)}},
        {"Tab", XK_Tab, {}, {release.scrollBar("Blue", 0)}},
        {"Tab", XK_Tab, {}, {release.pushButton("Exit")}},
        {"Tab", XK_Tab, {}, {QStringLiteral("Mixed color text."), QStringLiteral("red 1, green 0, blue 0.")}},
        {"Tab", XK_Tab, {}, {release.scrollBar("Red", 1)}},
        {"End", XK_End, {}, {QStringLiteral("255")}, descriptionChanged},
        {"Shift+Tab",
         XK_Tab,
         {XK_Shift_L},
         {QStringLiteral("Mixed color text."), QStringLiteral("red 255, green 0, blue 0.")}},
    };
    for (const Step &step : steps) {
        session.tapKey(step.keysym, step.modifiers);
        const Heard heard = orca.next(step.speech.size(), step.logged);
        QCOMPARE(Said(step.what, heard.speech), Said(step.what, step.speech));
        const QString unlogged = heard.firstUnlogged(step.logged);
        QVERIFY2(unlogged.isEmpty(),
                 qPrintable(QStringLiteral("%1: Orca did not log %2").arg(QLatin1StringView(step.what), unlogged)));
    }

    // A step is taken as heard once its words have come: what Orca says after them goes to the
    // next step, and after the last one to the end, where Orca has nothing more to say.
    session.tapKey(XK_x, {XK_Alt_L});
    QVERIFY2(session.waitForProgramEnd(kSpeechTimeoutMs), qPrintable(session.failure()));
    QCOMPARE(session.program().exitStatus(), QProcess::NormalExit);
    QCOMPARE(session.program().exitCode(), 0);
    QCOMPARE(Said("Alt+X", orca.next(0).speech), Said("Alt+X", {}));
}

void tst_Orca::speaks_data()
{
    QTest::addColumn<std::optional<int>>("busDelayMs");
    QTest::addColumn<bool>("heldUntilFocused");
    QTest::newRow("the launcher tells the accessibility bus at once") << std::optional<int>() << false;
    QTest::newRow("the accessibility bus found 1 s late") << std::optional<int>(1000) << false;
    QTest::newRow("the accessibility bus found 3 s late") << std::optional<int>(3000) << false;
    QTest::newRow("the accessibility bus found once the window has the focus") << std::optional<int>(0) << true;
}

QTEST_GUILESS_MAIN(tst_Orca)
#include "tst_orca.moc"
