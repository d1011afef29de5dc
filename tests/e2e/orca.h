// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#pragma once

#include "session.h"

#include <QList>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <stop_token>
#include <thread>

// A real screen reader, Orca, with a speech-dispatcher of its own, on a session's X server and
// buses, and what it says and logs there.
namespace e2e {

// How long Orca, its speech-dispatcher or a process beside them may take to start or answer.
inline constexpr int kStartTimeoutMs = 20000;
// How long Orca may take to say what it says: it may be slow to notice a new window on a busy
// machine.
inline constexpr int kSpeechTimeoutMs = 60000;

// Orca's debug output, as Orca writes it. Orca opens its debug file as Python opens any file:
// a regular file buffered in blocks, so that an utterance would show only once more output has
// followed it, but a terminal buffered by the line. So Orca's debug file is the far end of a
// pseudo-terminal, raw so that its lines come through as written, and a thread reads it as
// they come, so that Orca never waits for the test to read.
class DebugOutput
{
public:
    DebugOutput();
    ~DebugOutput();
    Q_DISABLE_COPY_MOVE(DebugOutput)

    // The file to give Orca; empty when no terminal could be had.
    QString path() const { return reader_.joinable() ? path_ : QString(); }

    // The whole lines written since the last call.
    QStringList lines();

private:
    void read(const std::stop_token &stop);

    int master_ = -1;
    int far_ = -1;
    QString path_;
    QMutex mutex_;
    QByteArray unread_;  // read by the thread, not yet taken
    QByteArray pending_; // taken, not yet a whole line
    std::jthread reader_;
};

// What Orca said and logged over one step of the test.
struct Heard {
    QStringList speech;
    QStringList logged;

    // The first of the lines that Orca has not logged after the ones before it; empty when it
    // has logged them all in turn.
    QString firstUnlogged(const QList<QRegularExpression> &lines) const;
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
    [[nodiscard]] bool start(const Session &session);

    // Orca's release: 43, 48, ...; known once it has started.
    int release() const { return release_; }

    // Waits until Orca has registered its listeners for the events the steps rely on: it
    // greets before it listens, and a program's window that comes up in between goes unheard.
    [[nodiscard]] bool waitUntilListening(const Session &session);

    // What Orca says and logs from the end of the last step on, once it has said as many
    // utterances as expected and logged the lines in turn; what came until the bound ran out
    // or Orca ended if it has not.
    Heard next(qsizetype utterances, const QList<QRegularExpression> &lines = {});

    // How Orca ended, when it has: it refuses to run beside another Orca of the same user.
    QString ended() const;

    QString failure() const { return failure_; }

private:
    bool fail(const QString &reason);

    // A pgrep first on Orca's PATH that, asked for processes by name, finds those of the
    // session alone (its runtime folder in their environment), whoever else runs one.
    bool findOnlyTheSession();

    // speech-dispatcher with one output module, the generic one running a command that says
    // nothing, and ALSA's null device as its sound (the module opens one, though it plays
    // nothing through it); on a socket of its own, which Orca's speech client is told of, and
    // with nothing to start another should that client miss it.
    bool startSpeech();

    // "43.1" from Orca 43; "Orca version 48.1, AT-SPI2 version: ..." from Orca 48.
    bool readVersion();

    // Takes what Orca has logged since the last look.
    void take();

    QTemporaryDir home_;
    DebugOutput debug_;
    QProcessEnvironment environment_;
    int release_ = 0;
    Processes processes_ = Processes::Own;
    std::unique_ptr<Service> speech_; // declared before Orca, so that it ends after Orca
    std::unique_ptr<Service> service_;
    Heard heard_;
    QString failure_;
};

} // namespace e2e
