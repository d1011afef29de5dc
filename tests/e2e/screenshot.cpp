// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "desktops.h"
#include "mixer.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>

// Takes a picture of the real window, frame and all, with a colour mixed, for the README and
// the page of desktops: under icewm, or under the desktop of that name in the table.
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    // At another scale, as the desktop's Xft.dpi sets it.
    int dpi = 96;
    if (arguments.size() >= 2 && arguments.front() == QLatin1StringView("--dpi")) {
        dpi = arguments.at(1).toInt();
        arguments.remove(0, 2);
    }
    if (dpi <= 0 || (arguments.size() != 1 && arguments.size() != 2)) {
        std::fputs("usage: screenshot [--dpi DPI] FILE.png [DESKTOP]\n", stderr);
        return 2;
    }
    e2e::SessionOptions options;
    if (arguments.size() == 2) {
        const auto desktops = e2e::Desktops();
        const auto named = std::ranges::find(desktops, arguments.at(1), &e2e::Desktop::name);
        if (named == desktops.end()) {
            std::fprintf(stderr, "screenshot: no desktop named %s\n", qPrintable(arguments.at(1)));
            return 2;
        }
        options = named->options;
    }
    options.dpi = dpi;
    e2e::Mixer mixer(options);
    const int values[] = {10, 128, 200};
    const char *bars[] = {"HScroll1", "HScroll2", "HScroll3"};
    bool shown = mixer.open();
    for (int i = 0; shown && i < 3; ++i)
        shown = mixer.moveWithKeys(bars[i], values[i]);
    shown = shown && mixer.shows(values[0], values[1], values[2]);
    e2e::Session &session = mixer.session();
    const QList<quint32> frame = session.property32(session.programWindow(), "_NET_FRAME_EXTENTS");
    QRect area = session.clientArea();
    if (frame.size() == 4) // left, right, top, bottom
        area.adjust(-int(frame[0]), -int(frame[2]), int(frame[1]), int(frame[3]));
    // A compositing manager paints the frame and the window in its own time.
    shown = shown && session.waitForWindowOnScreen();
    const QImage picture = shown ? session.grabScreen(area) : QImage();
    if (picture.isNull()) {
        std::fprintf(stderr, "screenshot: %s %s\n", qPrintable(mixer.failure()), qPrintable(session.failure()));
        return 1;
    }
    if (!picture.save(arguments.front())) {
        std::fprintf(stderr, "screenshot: cannot write %s\n", qPrintable(arguments.front()));
        return 1;
    }
    return 0;
}
