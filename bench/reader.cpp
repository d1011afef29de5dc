// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

// Times the calls of AT-SPI's Text interface that a screen reader makes on the swatch, as it
// makes them: over the accessibility bus, in a session of the end-to-end tests' kind (Xvfb,
// icewm, the session and accessibility buses, the screen reader's switch on). Each call is
// timed with the swatch empty and with a mebibyte pasted into it, the caret after it, and
// the table prints the median and the slowest of its runs.
//
//   bench-reader [--runs N]

#include "inputrows.h"
#include "mixer.h"
#include "options.h"

#include <QCoreApplication>
#include <QDBusVariant>
#include <QElapsedTimer>

#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// What a frame lasts at 60 Hz, twice: the bound for every call.
constexpr double kGoalMs = 33.3;

// What a call's arguments are, each made from the caret's offset or the box's place.
enum class Argument {
    Caret,
    BeforeCaret,      // the character before the caret
    ThreeBeforeCaret, // inside the word before the caret
    EightBeforeCaret,
    HundredBeforeCaret,
    First,
    Middle, // the middle of the box on the screen, x and y
    Screen,
    CharBoundary,
    WordStart,
    LineStart,
    No,
};

struct TextCall {
    const char *what;
    const char *method;
    std::vector<Argument> arguments;
};

using enum Argument;
const TextCall kCalls[] = {
    {"caret offset", "GetCaretOffset", {}},
    {"character count", "GetCharacterCount", {}},
    {"character before the caret", "GetCharacterAtOffset", {BeforeCaret}},
    {"extents, before the caret", "GetCharacterExtents", {BeforeCaret, Screen}},
    {"extents, first character", "GetCharacterExtents", {First, Screen}},
    {"offset at a point in the box", "GetOffsetAtPoint", {Middle, Screen}},
    {"text at the caret, character", "GetTextAtOffset", {BeforeCaret, CharBoundary}},
    {"text at the caret, word", "GetTextAtOffset", {Caret, WordStart}},
    {"text before the caret, word", "GetTextAtOffset", {ThreeBeforeCaret, WordStart}},
    {"word before the caret's", "GetTextBeforeOffset", {ThreeBeforeCaret, WordStart}},
    {"word after the first", "GetTextAfterOffset", {First, WordStart}},
    {"text at the caret, line", "GetTextAtOffset", {Caret, LineStart}},
    {"text range, 100 before the caret", "GetText", {HundredBeforeCaret, Caret}},
    {"range extents, 8 before the caret", "GetRangeExtents", {EightBeforeCaret, Caret, Screen}},
    {"selection", "GetSelection", {First}},
    {"attributes before the caret", "GetAttributeRun", {BeforeCaret, No}},
};

QVariantList Arguments(const TextCall &call, int caret, QPoint middle)
{
    QVariantList values;
    for (const Argument argument : call.arguments) {
        switch (argument) {
        case Caret:
            values << caret;
            break;
        case BeforeCaret:
            values << std::max(0, caret - 1);
            break;
        case ThreeBeforeCaret:
            values << std::max(0, caret - 3);
            break;
        case EightBeforeCaret:
            values << std::max(0, caret - 8);
            break;
        case HundredBeforeCaret:
            values << std::max(0, caret - 100);
            break;
        case First:
            values << 0;
            break;
        case Middle:
            values << middle.x() << middle.y();
            break;
        case Screen:
            values << e2e::kScreen;
            break;
        case CharBoundary:
            values << e2e::kCharBoundary;
            break;
        case WordStart:
            values << e2e::kWordStart;
            break;
        case LineStart:
            values << e2e::kLineStart;
            break;
        case No:
            values << false;
            break;
        }
    }
    return values;
}

struct Times {
    double medianMs = 0;
    double slowestMs = 0;
    QString error;
};

std::vector<Times> TimeCalls(e2e::Mixer &mixer, int runs)
{
    const e2e::Accessible box = mixer.control("txtColor");
    QString error;
    const QVariantList caretReply = mixer.reader().callText(box, QStringLiteral("GetCaretOffset"), {}, &error);
    const int caret = caretReply.value(0).value<QDBusVariant>().variant().toInt();
    const QPoint middle = mixer.reader().extents(box).center();
    std::vector<Times> times;
    for (const TextCall &call : kCalls) {
        std::vector<double> ms;
        Times result;
        for (int run = 0; run < runs && result.error.isEmpty(); ++run) {
            QElapsedTimer timer;
            timer.start();
            mixer.reader().callText(box, QString::fromLatin1(call.method), Arguments(call, caret, middle),
                                    &result.error);
            ms.push_back(timer.nsecsElapsed() / 1e6);
        }
        std::sort(ms.begin(), ms.end());
        result.medianMs = ms[ms.size() / 2];
        result.slowestMs = ms.back();
        times.push_back(result);
    }
    return times;
}

QString Cell(const Times &times)
{
    if (!times.error.isEmpty())
        return QStringLiteral("no answer (%1)").arg(times.error.left(40));
    return QStringLiteral("%1 [%2]").arg(times.medianMs, 0, 'f', 2).arg(times.slowestMs, 0, 'f', 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const int runs = CountOption("--runs", 20);

    e2e::Mixer mixer;
    if (!mixer.open())
        Fail(mixer.failure());
    e2e::Session &session = mixer.session();
    session.click(mixer.place("txtColor").center());
    if (!mixer.waitForFocus("txtColor"))
        Fail(mixer.failure());
    const std::vector<Times> empty = TimeCalls(mixer, runs);

    const QByteArray text = e2e::MebibyteLine();
    if (!session.offerClipboard(text))
        Fail(session.failure());
    session.tapKey(XK_v, {XK_Control_L});
    if (!QTest::qWaitFor([&] { return mixer.text("txtColor").size() == text.size(); }, 60000))
        Fail(QStringLiteral("the pasted text did not arrive"));
    const std::vector<Times> pasted = TimeCalls(mixer, runs);

    std::printf("%-36s %-28s %-28s %s\n", "AT-SPI Text call (median [slowest])", "empty swatch, ms",
                "1 MiB in swatch, ms", "goal");
    for (std::size_t i = 0; i < std::size(kCalls); ++i)
        std::printf("%-36s %-28s %-28s < %.1f\n", kCalls[i].what, qPrintable(Cell(empty[i])),
                    qPrintable(Cell(pasted[i])), kGoalMs);
    std::printf("%d calls of each, over the accessibility bus; with the mebibyte the caret is at its end\n", runs);
    return 0;
}
