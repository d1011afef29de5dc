// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT
#include "session.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <X11/keysym.h>

#include <memory>

// A real screen reader, Orca, on the session's X server and buses, reading the program to a
// user who only listens: what it says at start, on a key and on each Tab, word for word as its
// debug output logs each utterance.
class tst_Orca : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void speaks();
};

namespace {

constexpr int kStartTimeoutMs = 20000;
// Orca may be slow to notice a new window on a busy machine.
constexpr int kSpeechTimeoutMs = 30000;
// Orca logs every event it handles; this long without a line, it has said all it will.
constexpr int kQuietMs = 1000;

// Orca with a home, settings and caches of its own, so that nothing of the user's reaches it
// and it leaves nothing behind; it speaks to its debug file, and echoes no keys.
class Orca
{
public:
    [[nodiscard]] bool start(const e2e::Session &session)
    {
        if (!home_.isValid())
            return fail(QStringLiteral("no temporary directory"));
        QProcessEnvironment environment = session.environment();
        environment.insert(QStringLiteral("HOME"), home_.path());
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            environment.insert(QLatin1StringView(name), home_.filePath(QLatin1StringView(name)));
        environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        const QString debugFile = home_.filePath(QStringLiteral("orca-debug.out"));
        service_ = e2e::Service::started(
            QStringLiteral("orca"), QStringLiteral(ORCA_LINE_BUFFERED),
            {QStringLiteral("--disable=key-echo"), QStringLiteral("--debug-file=") + debugFile}, environment);
        const bool logging = QTest::qWaitFor(
            [&] { return QFile::exists(debugFile) || service_->process().state() != QProcess::Running; },
            kStartTimeoutMs);
        if (!logging || service_->process().state() != QProcess::Running)
            return fail(QStringLiteral("Orca did not start: ") + QString::fromLocal8Bit(service_->process().readAll()));
        log_.setFileName(debugFile);
        return log_.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || fail(log_.errorString());
    }

    // What Orca says from now until it has been quiet for a while, once it has said as many
    // utterances as are expected: on a busy machine it may pause between them.
    QStringList speech(qsizetype expected)
    {
        static const QRegularExpression utterance(QStringLiteral("SPEECH OUTPUT: '(.*)'(?: ?\\{.*\\})?$"));
        QStringList heard;
        logged_.clear();
        QDeadlineTimer quiet(kQuietMs);
        [[maybe_unused]] const bool spoke = QTest::qWaitFor(
            [&] {
                const QByteArray more = log_.readAll();
                if (!more.isEmpty()) {
                    quiet.setRemainingTime(kQuietMs);
                    pending_ += more;
                    for (qsizetype end; (end = pending_.indexOf('\n')) >= 0; pending_.remove(0, end + 1)) {
                        logged_ << QString::fromUtf8(pending_.left(end));
                        const QRegularExpressionMatch match = utterance.match(logged_.constLast());
                        if (match.hasMatch())
                            heard << match.captured(1);
                    }
                }
                return heard.size() >= expected && quiet.hasExpired();
            },
            kSpeechTimeoutMs);
        return heard;
    }

    // How Orca ended, when it has: it refuses to run beside another Orca of the same user.
    QString ended() const
    {
        if (service_->process().state() == QProcess::Running)
            return {};
        return QStringLiteral("Orca ended with status %1 (is another Orca of this user running?) %2")
            .arg(service_->process().exitCode())
            .arg(QString::fromLocal8Bit(service_->process().readAllStandardOutput()
                                        + service_->process().readAllStandardError()));
    }

    // Every line of Orca's debug output that the last speech() read.
    const QStringList &logged() const { return logged_; }

    QString failure() const { return failure_; }

private:
    bool fail(const QString &reason)
    {
        failure_ = reason;
        return false;
    }

    QTemporaryDir home_;
    std::unique_ptr<e2e::Service> service_;
    QFile log_;
    QByteArray pending_;
    QStringList logged_;
    QString failure_;
};

// One step and what was said, in one line, so that a failure shows both in full.
QString Said(const char *step, const QStringList &speech)
{
    return QLatin1StringView(step) + QStringLiteral(": ") + speech.join(QStringLiteral(" | "));
}

struct Step {
    const char *what;
    quint32 keysym;
    QList<quint32> modifiers;
    QStringList speech;
    // What Orca is told of on the way, as its debug output names the event.
    QString event = {};
};

} // namespace

void tst_Orca::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void tst_Orca::speaks()
{
    e2e::Session session;
    QVERIFY2(session.start(), qPrintable(session.failure()));
    Orca orca;
    QVERIFY2(orca.start(session), qPrintable(orca.failure()));
    const QStringList greeting{QStringLiteral("Screen reader on.")};
    const QStringList greeted = orca.speech(greeting.size());
    QVERIFY2(orca.ended().isEmpty(), qPrintable(orca.ended()));
    QCOMPARE(Said("Orca starts", greeted), Said("Orca starts", greeting));

    QVERIFY2(session.startProgram(), qPrintable(session.failure()));
    // The window's title, then the focused control by its name, role and value.
    const QStringList atStart{QStringLiteral("Color Configure."), QStringLiteral("Red scroll bar 0.")};
    QCOMPARE(Said("the program starts", orca.speech(atStart.size())), Said("the program starts", atStart));

    // The swatch is read with the colour it shows; after a change of colour too.
    const QString descriptionChanged =
        QStringLiteral("object:property-change:accessible-description for [text | Mixed color]");
    const Step steps[] = {
        {"Right", XK_Right, {}, {QStringLiteral("1")}, descriptionChanged},
        {"Tab", XK_Tab, {}, {QStringLiteral("Green scroll bar 0.")}},
        {"Tab", XK_Tab, {}, {QStringLiteral("Blue scroll bar 0.")}},
        {"Tab", XK_Tab, {}, {QStringLiteral("Exit push button.")}},
        {"Tab", XK_Tab, {}, {QStringLiteral("Mixed color text."), QStringLiteral("red 1, green 0, blue 0.")}},
        {"Tab", XK_Tab, {}, {QStringLiteral("Red scroll bar 1.")}},
        {"End", XK_End, {}, {QStringLiteral("255")}, descriptionChanged},
        {"Shift+Tab",
         XK_Tab,
         {XK_Shift_L},
         {QStringLiteral("Mixed color text."), QStringLiteral("red 255, green 0, blue 0.")}},
    };
    for (const Step &step : steps) {
        session.tapKey(step.keysym, step.modifiers);
        QCOMPARE(Said(step.what, orca.speech(step.speech.size())), Said(step.what, step.speech));
        if (!step.event.isEmpty())
            QVERIFY2(!orca.logged().filter(step.event).isEmpty(), qPrintable(step.event));
    }

    session.tapKey(XK_x, {XK_Alt_L});
    QVERIFY2(session.waitForProgramEnd(kSpeechTimeoutMs), qPrintable(session.failure()));
    QCOMPARE(session.program().exitStatus(), QProcess::NormalExit);
    QCOMPARE(session.program().exitCode(), 0);
}

QTEST_GUILESS_MAIN(tst_Orca)
#include "tst_orca.moc"
