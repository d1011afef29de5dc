// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

// Times what the start-up spends choosing Qt's platform on a Wayland desktop with Xwayland: one
// look at each side's outputs and the choice from them, as the program makes it once at each
// start, repeated. Each desktop compositor runs headless with its output of 2560 x 1440
// at 100 %, where X11 programs get the output's pixels, and at 200 % with X11 windows scaled
// up (mutter's fractional scaling, KWin's "scaled by the system"), where the choice is Wayland.
// The table prints the median and the interquartile range of the calls.
//
//   bench-choice [--calls N]

#include "options.h"
#include "platform.h"
#include "session.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Desktop {
    const char *name;
    e2e::Compositor compositor;
};

const Desktop kDesktops[] = {
    {"mutter, --headless", e2e::Compositor::Mutter},
    {"KWin, --virtual", e2e::Compositor::KWin},
};

const e2e::OutputScale kScales[] = {
    {1, e2e::XwaylandScaling::OwnPixels},
    {2, e2e::XwaylandScaling::Logical},
};

double Quantile(std::vector<double> values, double q)
{
    std::sort(values.begin(), values.end());
    return values[std::size_t(q * double(values.size() - 1) + 0.5)];
}

std::string Sizes(const std::vector<OutputSize> &sizes)
{
    std::string text;
    for (const OutputSize &size : sizes)
        text += (text.empty() ? "" : ", ") + std::to_string(size.width) + "x" + std::to_string(size.height);
    return text.empty() ? "none" : text;
}

// The calls' cell of the table, and what they saw and chose.
struct Timed {
    std::string cell;
    std::string seen;
};

Timed TimeChoice(const Desktop &desktop, const e2e::OutputScale &scale, int calls)
{
    e2e::Session session(
        {.server = e2e::DisplayServer::Wayland, .compositor = desktop.compositor, .outputScale = scale});
    if (!session.start())
        Fail(session.failure());
    // What the program's start-up reads: the displays, the runtime folder the Wayland socket is in.
    const QProcessEnvironment environment = session.programEnvironment();
    for (const QString &variable : environment.keys())
        qputenv(variable.toLocal8Bit().constData(), environment.value(variable).toLocal8Bit());
    std::vector<double> ms;
    Platform chosen = Platform::X11;
    for (int call = 0; call < calls; ++call) {
        QElapsedTimer timer;
        timer.start();
        chosen = ChoosePlatform(SizesOf(LookAtXScreen().outputs), ModesOf(WaylandOutputs()));
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    char cell[96];
    std::snprintf(cell, sizeof cell, "%.2f [%.2f-%.2f]", Quantile(ms, 0.5), Quantile(ms, 0.25), Quantile(ms, 0.75));
    const std::string seen = "X11 " + Sizes(SizesOf(LookAtXScreen().outputs)) + " / Wayland "
                             + Sizes(ModesOf(WaylandOutputs())) + ": " + (chosen == Platform::X11 ? "X11" : "Wayland");
    for (const QString &variable : environment.keys())
        qunsetenv(variable.toLocal8Bit().constData());
    return {cell, seen};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const int calls = CountOption("--calls", 200);

    std::printf("%-36s %-27s %-27s\n", "platform choice per start, ms", "100 %", "200 %, X11 windows scaled up");
    std::vector<std::string> seen;
    for (const Desktop &desktop : kDesktops) {
        std::vector<std::string> cells;
        for (const e2e::OutputScale &scale : kScales) {
            const Timed timed = TimeChoice(desktop, scale, calls);
            cells.push_back(timed.cell);
            seen.push_back(std::string(desktop.name) + " at " + std::to_string(int(scale.scale * 100))
                           + " %: " + timed.seen);
        }
        std::printf("%-36s %-27s %-27s\n", desktop.name, cells[0].c_str(), cells[1].c_str());
    }
    std::printf("%d calls each (median [IQR]), each connecting to Xwayland and the compositor as a start does;"
                " output sizes seen and the choice:\n",
                calls);
    for (const std::string &line : seen)
        std::printf("  %s\n", line.c_str());
    return 0;
}
