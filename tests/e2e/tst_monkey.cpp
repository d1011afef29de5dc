// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "mixer.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>

#include <X11/keysym.h>

#include <algorithm>
#include <iterator>

// A seeded stream of real input anywhere in the window, with what the screen and the screen
// reader show checked every few hundred events. MONKEY_SEED=<number> repeats a run.
class tst_Monkey : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void input();
};

namespace {

constexpr int kEvents = 5000;
constexpr int kEventsBetweenChecks = 250;
// Before a bar has moved the swatch shows system colour 8, window text, which this session
// sets unlike the mix of 0, 0, 0; a bar that moved and came back unseen leaves no doubt.
const QColor kUnmixed = e2e::kDistinctColors.windowText;

struct Key {
    quint32 keysym;
    QList<quint32> modifiers;
};

// Keys the bars, the focus and the swatch answer to, with typing and its editing keys; never
// Alt+X, nor Space or Return, which would press Exit when it has the focus.
const Key kKeys[] = {
    {XK_Tab, {}},
    {XK_Tab, {XK_Shift_L}},
    {XK_Left, {}},
    {XK_Right, {}},
    {XK_Up, {}},
    {XK_Down, {}},
    {XK_Prior, {}},
    {XK_Next, {}},
    {XK_Home, {}},
    {XK_End, {}},
    {XK_a, {}},
    {XK_x, {}},
    {XK_7, {}},
    {XK_z, {XK_Shift_L}},
    {XK_BackSpace, {}},
    {XK_Delete, {}},
    {XK_Left, {XK_Shift_L}},
    {XK_a, {XK_Control_L}},
    {XK_z, {XK_Control_L}},
    {XK_v, {XK_Control_L}},
};

class Monkey
{
public:
    Monkey(e2e::Mixer &mixer, quint32 seed)
        : mixer_(mixer)
        , session_(mixer.session())
        , random_(seed)
        , window_(session_.clientArea())
        , exit_(mixer.place("cmdExit").adjusted(-2, -2, 2, 2))
    {
    }

    int events() const { return events_; }

    // One action of a person at the window: a click, a wheel turn, a key, a thumb drag or a
    // paste into the swatch.
    void act()
    {
        const int choice = int(random_.bounded(100));
        if (choice < 30)
            tap(kKeys[random_.bounded(qsizetype(std::size(kKeys)))]);
        else if (choice < 55)
            click(anywhere(), 1);
        else if (choice < 70)
            click(anywhere(), random_.bounded(2) ? 4 : 5);
        else if (choice < 92)
            drag();
        else
            paste();
    }

private:
    // A point in the window, off the Exit button.
    QPoint anywhere()
    {
        for (;;) {
            const QPoint at(window_.x() + int(random_.bounded(window_.width())),
                            window_.y() + int(random_.bounded(window_.height())));
            if (!exit_.contains(at))
                return at;
        }
    }

    void click(QPoint at, int button)
    {
        session_.click(at, button);
        events_ += 3;
    }

    void tap(const Key &key)
    {
        session_.tapKey(key.keysym, key.modifiers);
        events_ += 2 * (1 + int(key.modifiers.size()));
    }

    void drag()
    {
        const e2e::Channel &channel = e2e::kChannels[random_.bounded(qsizetype(std::size(e2e::kChannels)))];
        QPoint at = mixer_.partOf(channel.bar, QStyle::SC_ScrollBarSlider);
        session_.moveMouse(at);
        session_.pressButton();
        const int moves = 1 + int(random_.bounded(12));
        for (int move = 0; move < moves; ++move) {
            // Off the bar too, as a hand does, but not onto Exit: while the program is far
            // behind its input, Qt drops moves it has buffered, and a drag released on Exit
            // has reached it as a click there.
            const QPoint next = at + QPoint(int(random_.bounded(81)) - 40, int(random_.bounded(11)) - 5);
            if (exit_.contains(next))
                continue;
            at = next;
            session_.moveMouse(at);
        }
        session_.releaseButton();
        events_ += 3 + moves;
    }

    void paste()
    {
        if (random_.bounded(4) == 0) {
            // No paste may be under way while the clipboard changes hands: Qt waits seconds for
            // an owner that has gone.
            QVERIFY2(session_.waitForInputHandled(), qPrintable(session_.failure()));
            QByteArray text;
            const int length = 1 + int(random_.bounded(40));
            for (int i = 0; i < length; ++i)
                text += char(' ' + random_.bounded(95));
            QVERIFY2(session_.offerClipboard(text), qPrintable(session_.failure()));
        }
        click(mixer_.place("txtColor").center(), 1);
        tap({XK_v, {XK_Control_L}});
    }

    e2e::Mixer &mixer_;
    e2e::Session &session_;
    QRandomGenerator random_;
    QRect window_;
    QRect exit_;
    int events_ = 0;
};

// What the window shows is one state: each caption names its bar's value and, once a bar has
// moved, the swatch is the mix of the three. Leaves what differs in why.
bool Consistent(const e2e::Mixer &mixer, bool &moved, QString &why)
{
    // The swatch's first row, above any text, grabbed before the reads and after them.
    const auto background = [&mixer] {
        const QImage interior = mixer.swatchInterior();
        return interior.copy(0, 0, interior.width(), 1);
    };
    const QImage before = background();
    int values[std::size(e2e::kChannels)];
    for (std::size_t i = 0; i < std::size(e2e::kChannels); ++i) {
        const e2e::Channel &channel = e2e::kChannels[i];
        values[i] = qRound(mixer.reader().value(mixer.control(channel.bar)));
        const QString caption = mixer.reader().name(mixer.control(channel.label));
        const QString expected = QString::fromStdString(ChannelCaption(channel.prefix, ChannelValue(values[i])));
        if (caption != expected) {
            why = QStringLiteral("%1 reads \"%2\" beside %3 at %4")
                      .arg(QLatin1StringView(channel.label), caption, QLatin1StringView(channel.bar))
                      .arg(values[i]);
            return false;
        }
    }
    moved = moved || std::any_of(std::begin(values), std::end(values), [](int value) { return value != 0; });
    const QColor shown = moved ? QColor(values[0], values[1], values[2]) : kUnmixed;
    const QImage after = background();
    if (after != before) {
        why = QStringLiteral("the swatch still changes");
        return false;
    }
    if (const QString mismatch = e2e::FirstMismatch(after, shown); !mismatch.isEmpty()) {
        why = QStringLiteral("the swatch shows %1, not %2 for %3, %4, %5")
                  .arg(mismatch, shown.name())
                  .arg(values[0])
                  .arg(values[1])
                  .arg(values[2]);
        return false;
    }
    // The bars did not move while they were read.
    for (std::size_t i = 0; i < std::size(e2e::kChannels); ++i) {
        if (qRound(mixer.reader().value(mixer.control(e2e::kChannels[i].bar))) != values[i]) {
            why = QStringLiteral("the bars still move");
            return false;
        }
    }
    return true;
}

quint32 Seed()
{
    bool given = false;
    const quint32 seed = qEnvironmentVariableIntValue("MONKEY_SEED", &given);
    return given ? seed : QRandomGenerator::system()->generate();
}

} // namespace

void tst_Monkey::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void tst_Monkey::input()
{
    const quint32 seed = Seed();
    const QString repeat = QStringLiteral("MONKEY_SEED=%1 repeats this run").arg(seed);
    qInfo("%s", qPrintable(repeat));
    e2e::Mixer mixer({.colorScheme = e2e::kDistinctColors});
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    QProcess &program = mixer.session().program();
    Monkey monkey(mixer, seed);
    QVERIFY2(mixer.swatchBackgroundIs(kUnmixed), qPrintable(repeat));

    // What went wrong, what the program said if it has ended, and how to see it again.
    const auto report = [&](const QString &what) {
        QString message = QStringLiteral("after %1 events: %2").arg(monkey.events()).arg(what);
        if (program.state() != QProcess::Running)
            message += QStringLiteral("\nthe program ended with status %1:\n").arg(program.exitCode())
                       + QString::fromLocal8Bit(program.readAllStandardError());
        return message + u'\n' + repeat;
    };

    bool moved = false;
    qint64 slowestCatchUp = 0;
    qint64 slowestAnswer = 0;
    int nextCheck = kEventsBetweenChecks;
    while (monkey.events() < kEvents) {
        monkey.act();
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(report(mixer.session().failure())));
        if (monkey.events() < nextCheck && monkey.events() < kEvents)
            continue;
        nextCheck += kEventsBetweenChecks;
        QElapsedTimer waited;
        waited.start();
        QVERIFY2(mixer.session().waitForInputHandled(), qPrintable(report(mixer.session().failure())));
        slowestCatchUp = std::max(slowestCatchUp, waited.restart());
        QString why;
        const bool consistent = QTest::qWaitFor([&] { return Consistent(mixer, moved, why); }, e2e::kPatienceMs);
        slowestAnswer = std::max(slowestAnswer, waited.elapsed());
        QVERIFY2(consistent, qPrintable(report(why)));
    }
    qInfo("%d events; the program caught up with the input in %lld ms at most, and the slowest check was answered "
          "in %lld ms",
          monkey.events(), slowestCatchUp, slowestAnswer);

    // It ends as it should, and with nothing to report: a sanitizer build checks for leaks here.
    mixer.session().tapKey(XK_x, {XK_Alt_L});
    QVERIFY2(mixer.session().waitForProgramEnd(), qPrintable(report(mixer.session().failure())));
    const QByteArray errors = program.readAllStandardError();
    QVERIFY2(errors.isEmpty(), qPrintable(report(QString::fromLocal8Bit(errors))));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

QTEST_GUILESS_MAIN(tst_Monkey)
#include "tst_monkey.moc"
