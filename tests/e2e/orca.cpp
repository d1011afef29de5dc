// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "orca.h"

#include "atspi.h"

#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QRegularExpressionMatch>
#include <QTest>

#include <algorithm>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace e2e {

namespace {

// What a process has printed so far, on either channel.
QString Output(QProcess &process)
{
    // Reading empties the process's buffers, so text reported once does not turn up in a later
    // message.
    return QString::fromLocal8Bit(process.readAllStandardOutput() + process.readAllStandardError());
}

} // namespace

// Every failure returns before the reader thread starts, and path() takes a joinable thread as the
// sign of success, so callers learn of a failure from an empty path. Descriptors opened by then
// stay in the members for the destructor to close.
DebugOutput::DebugOutput()
{
    // O_NOCTTY keeps the terminal from becoming the test's controlling one, and O_CLOEXEC keeps
    // the descriptor out of the programs the test starts.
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
    // Without raw mode the terminal would turn each "\n" into "\r\n", and the stray "\r" would
    // keep the utterance pattern in take() from matching at the end of a line.
    if (::tcsetattr(far_, TCSANOW, &raw) != 0)
        return;
    reader_ = std::jthread([this](std::stop_token stop) { read(stop); });
}

DebugOutput::~DebugOutput()
{
    // Assigning an empty thread asks the running one to stop and joins it, which takes about one
    // poll timeout at most. It has to come before the closing below, since the thread still uses
    // master_.
    reader_ = {};
    for (int fd : {far_, master_}) {
        if (fd >= 0)
            ::close(fd);
    }
}

// Cuts the bytes into lines and keeps an unfinished tail for the next call: "ab\ncd" gives "ab",
// and a later "e\n" gives "cde". Decoding whole lines only means that a UTF-8 character split
// between two reads stays intact.
QStringList DebugOutput::lines()
{
    QByteArray more;
    {
        // The lock covers just the swap, so the thread is hardly held up; pending_ needs none, as
        // the thread does not touch it.
        const QMutexLocker locker(&mutex_);
        more.swap(unread_);
    }
    pending_ += more;
    QStringList complete;
    for (qsizetype end; (end = pending_.indexOf('\n')) >= 0; pending_.remove(0, end + 1))
        complete << QString::fromUtf8(pending_.left(end));
    return complete;
}

void DebugOutput::read(const std::stop_token &stop)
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
        // Locked only once the bytes are here, so that lines() does not wait out a poll.
        const QMutexLocker locker(&mutex_);
        unread_.append(buffer, size);
    }
}

// Matches the patterns in order, each from the line after the previous match, with other lines
// allowed in between. For the patterns A, B, A, a log of A, x, B leaves the second A unlogged, and
// its pattern is returned.
QString Heard::firstUnlogged(const QList<QRegularExpression> &lines) const
{
    auto from = logged.cbegin();
    for (const QRegularExpression &line : lines) {
        from = std::find_if(from, logged.cend(), [&](const QString &text) { return line.match(text).hasMatch(); });
        if (from == logged.cend())
            return line.pattern();
        // Steps past the match, so that one logged line cannot satisfy two patterns.
        ++from;
    }
    return {};
}

// The order matters: environment_ has to be complete before a process gets it. The choice of
// processes_ comes before both services, and startSpeech() adds the socket's address that Orca
// needs.
bool Orca::start(const Session &session)
{
    if (!home_.isValid())
        return fail(QStringLiteral("no temporary directory"));
    if (debug_.path().isEmpty())
        return fail(QStringLiteral("no pseudo-terminal for Orca's debug output"));
    environment_ = session.environment();
    environment_.insert(QStringLiteral("HOME"), home_.path());
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        environment_.insert(QLatin1StringView(name), home_.filePath(QLatin1StringView(name)));
    // The memory backend keeps GSettings within the process, so the user's stored settings are
    // neither read nor changed.
    environment_.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    // A non-empty answer is the reason why no process namespace can be had.
    if (!NoProcessesOfTheirOwn().isEmpty()) {
        processes_ = Processes::Shared;
        if (!findOnlyTheSession())
            return false;
    }
    if (!readVersion() || !startSpeech())
        return false;
    service_ = Service::started(QStringLiteral("orca"), QStringLiteral("orca"),
                                {QStringLiteral("--disable=key-echo"), QStringLiteral("--debug-file=") + debug_.path()},
                                environment_, processes_);
    const bool logging = QTest::qWaitFor(
        [&] {
            take();
            return !heard_.logged.isEmpty() || service_->process().state() != QProcess::Running;
        },
        kStartTimeoutMs);
    // Both are checked because Orca may log something and then end; the wait also stops early when
    // it ends.
    return (logging && service_->process().state() == QProcess::Running)
           || fail(QStringLiteral("Orca did not start: ") + Output(service_->process()));
}

// Polls the registry for Orca's process until each needed event is in its list, compared as exact
// text, trailing colons included. The failure message shows the last list read.
bool Orca::waitUntilListening(const Session &session)
{
    const QStringList needed{QStringLiteral("Window:Activate:"), QStringLiteral("Object:StateChanged:Focused"),
                             QStringLiteral("Object:ValueChanged:"),
                             QStringLiteral("Object:PropertyChange:AccessibleDescription")};
    const ScreenReader registry(session.accessibilityBus());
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

// Utterances beyond the expected number are returned too if they have arrived by then; later ones
// fall to the next call. If Orca ends, the wait stops at once, and ended() tells how.
Heard Orca::next(qsizetype utterances, const QList<QRegularExpression> &lines)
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
        // With 100 lines logged this starts at index 60; with 12 the maximum keeps it at 0.
        qInfo().noquote() << "Orca's last lines:\n"
                          << heard_.logged.mid(std::max<qsizetype>(0, heard_.logged.size() - kLastLines)).join(u'\n');
    }
    // Hands over what was heard and leaves heard_ empty for the next step.
    return std::exchange(heard_, {});
}

QString Orca::ended() const
{
    if (service_->process().state() == QProcess::Running)
        return {};
    return QStringLiteral("Orca ended with status %1 (is another Orca of this user running?) %2")
        .arg(service_->process().exitCode())
        .arg(Output(service_->process()));
}

bool Orca::fail(const QString &reason)
{
    failure_ = reason;
    return false;
}

bool Orca::findOnlyTheSession()
{
    // The script takes its last argument as the name, so "-u UID -x orca" looks for "orca". It
    // compares that with each process's comm, then looks for the caller's own XDG_RUNTIME_DIR as a
    // whole line of the process's environment, and prints the ids that pass both.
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
    // The rest of the PATH stays behind the new folder, since the script itself needs cat, tr and
    // grep.
    environment_.insert(QStringLiteral("PATH"), bin.path() + u':' + environment_.value(QStringLiteral("PATH")));
    return true;
}

bool Orca::startSpeech()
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
    // The files are still open here, so the flush is what puts their text where speech-dispatcher
    // can read it, and it reports a failed write.
    if (!configuration.flush() || !module.flush())
        return fail(QStringLiteral("cannot write speech-dispatcher's configuration in %1").arg(speech.path()));
    const QString socket = speech.filePath(QStringLiteral("speechd.sock"));
    speech_ = Service::started(QStringLiteral("speech-dispatcher"), QStringLiteral("speech-dispatcher"),
                               {QStringLiteral("--run-single"), QStringLiteral("--timeout"), QStringLiteral("0"),
                                QStringLiteral("--config-dir"), speech.path(), QStringLiteral("--socket-path"), socket},
                               environment_, processes_);
    environment_.insert(QStringLiteral("SPEECHD_ADDRESS"), QStringLiteral("unix_socket:") + socket);
    environment_.insert(QStringLiteral("SPEECHD_CMD"), QStringLiteral("/bin/false"));
    // A successful connection is the test, as a socket's file alone does not show that anyone is
    // listening.
    const bool serving = QTest::qWaitFor(
        [&] { return !Refuses(QFile::encodeName(socket)) || speech_->process().state() != QProcess::Running; },
        kStartTimeoutMs);
    return (serving && speech_->process().state() == QProcess::Running)
           || fail(QStringLiteral("speech-dispatcher does not serve %1: %2").arg(socket, Output(speech_->process())));
}

bool Orca::readVersion()
{
    QProcess orca;
    orca.setProcessEnvironment(environment_);
    orca.start(QStringLiteral("orca"), {QStringLiteral("--version")});
    const bool answered = orca.waitForFinished(kStartTimeoutMs);
    const QString version = QString::fromLocal8Bit(orca.readAll());
    // Takes the first number of the form N.N, so "Orca version 48.1, AT-SPI2 version: ..." gives
    // 48. Without a match the capture is empty and converts to 0, which counts as failure below.
    const QRegularExpressionMatch number = QRegularExpression(QStringLiteral("(\\d+)\\.\\d+")).match(version);
    release_ = number.captured(1).toInt();
    return (answered && release_ > 0) || fail(QStringLiteral("orca --version says: ") + version);
}

void Orca::take()
{
    // The greedy group keeps quotes inside the utterance: 'it's red' gives "it's red". A trailing
    // part in braces is left out: 'Red' {'a': 'b'} gives "Red", because a closing quote must be
    // followed by that part or by the line's end.
    static const QRegularExpression utterance(QStringLiteral("SPEECH OUTPUT: '(.*)'(?: ?\\{.*\\})?$"));
    for (const QString &line : debug_.lines()) {
        // Utterances are logged as well as collected, so patterns given to next() can match speech
        // lines too.
        heard_.logged << line;
        const QRegularExpressionMatch match = utterance.match(line);
        if (match.hasMatch())
            heard_.speech << match.captured(1);
    }
}

} // namespace e2e
