// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT
#include "design.h"
#include "messages.h"
#include "orca.h"
#include "session.h"
#include "unsharestandin.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <X11/keysym.h>

#include <csignal>
#include <optional>

#include <sys/prctl.h>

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
// runs through the whole test, until the test ends it or dies.
void tst_Orca::initTestCase()
{
    e2e::HandleMessagesInTestThread();
    const QString orca = userBin_.filePath(QStringLiteral("orca"));
    QVERIFY(userBin_.isValid() && QFile::copy(QStringLiteral("/bin/sleep"), orca));
    usersOrca_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    usersOrca_.start(orca, {QStringLiteral("infinity")});
    QVERIFY2(usersOrca_.waitForStarted(e2e::kStartTimeoutMs), qPrintable(usersOrca_.errorString()));
}

void tst_Orca::cleanupTestCase()
{
    usersOrca_.kill();
    usersOrca_.waitForFinished(e2e::kStartTimeoutMs);
}

void tst_Orca::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

// Orca, its speech-dispatcher and all they started have gone with the session, pass or fail,
// and the user's Orca runs on.
void tst_Orca::cleanup()
{
    QVERIFY2(usersOrca_.state() == QProcess::Running, "the user's Orca has gone");
    const QStringList left = e2e::LeftRunning(runtimeDir_);
    QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("still running: ") + left.join(QStringLiteral(", "))));
}

void tst_Orca::speaks()
{
    QFETCH(std::optional<int>, busDelayMs);
    QFETCH(bool, heldUntilFocused);
    QFETCH(std::optional<e2e::Refusal>, refusal);
    // Where unshare is refused, Orca runs among the machine's processes, the user's Orca's too.
    const QByteArray path = qgetenv("PATH");
    const auto restored = qScopeGuard([&] { qputenv("PATH", path); });
    std::optional<e2e::UnshareStandIn> unshare;
    if (refusal) {
        unshare.emplace(*refusal);
        QVERIFY(!unshare->folder().isEmpty());
        qputenv("PATH", QFile::encodeName(unshare->folder()) + ':' + path);
    }
    e2e::Session session({.accessibilityBusDelayMs = busDelayMs});
    runtimeDir_ = session.environment().value(QStringLiteral("XDG_RUNTIME_DIR"));
    QVERIFY2(session.start(), qPrintable(session.failure()));
    e2e::Orca orca;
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
        const e2e::Heard heard = orca.next(step.speech.size(), step.logged);
        QCOMPARE(Said(step.what, heard.speech), Said(step.what, step.speech));
        const QString unlogged = heard.firstUnlogged(step.logged);
        QVERIFY2(unlogged.isEmpty(),
                 qPrintable(QStringLiteral("%1: Orca did not log %2").arg(QLatin1StringView(step.what), unlogged)));
    }

    // A step is taken as heard once its words have come: what Orca says after them goes to the
    // next step, and after the last one to the end, where Orca has nothing more to say.
    session.tapKey(XK_x, {XK_Alt_L});
    QVERIFY2(session.waitForProgramEnd(e2e::kSpeechTimeoutMs), qPrintable(session.failure()));
    QCOMPARE(session.program().exitStatus(), QProcess::NormalExit);
    QCOMPARE(session.program().exitCode(), 0);
    QCOMPARE(Said("Alt+X", orca.next(0).speech), Said("Alt+X", {}));
    QVERIFY2(!unshare || !unshare->calls().isEmpty(), "the stand-in for unshare was not asked");
}

void tst_Orca::speaks_data()
{
    QTest::addColumn<std::optional<int>>("busDelayMs");
    QTest::addColumn<bool>("heldUntilFocused");
    QTest::addColumn<std::optional<e2e::Refusal>>("refusal"); // unshare's, by a stand-in first on the PATH
    const std::optional<e2e::Refusal> granted;
    QTest::newRow("the launcher tells the accessibility bus at once") << std::optional<int>() << false << granted;
    QTest::newRow("the accessibility bus found 1 s late") << std::optional<int>(1000) << false << granted;
    QTest::newRow("the accessibility bus found 3 s late") << std::optional<int>(3000) << false << granted;
    QTest::newRow("the accessibility bus found once the window has the focus")
        << std::optional<int>(0) << true << granted;
    QTest::newRow("no process namespace to be had (a container)")
        << std::optional<int>() << false << std::optional<e2e::Refusal>(e2e::Refusal::NoNamespace);
}

QTEST_GUILESS_MAIN(tst_Orca)
#include "tst_orca.moc"
