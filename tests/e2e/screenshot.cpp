// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "mixer.h"

#include <QCoreApplication>

#include <cstdio>

// Takes a picture of the real window, frame and all, with a colour mixed, for the README.
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("usage: screenshot FILE.png\n", stderr);
        return 2;
    }
    e2e::Mixer mixer;
    const int values[] = {10, 128, 200};
    const char *bars[] = {"HScroll1", "HScroll2", "HScroll3"};
    bool shown = mixer.open();
    for (int i = 0; shown && i < 3; ++i)
        shown = mixer.moveWithKeys(bars[i], values[i]);
    shown = shown && mixer.shows(values[0], values[1], values[2]);
    if (!shown) {
        std::fprintf(stderr, "screenshot: %s\n", qPrintable(mixer.failure()));
        return 1;
    }
    e2e::Session &session = mixer.session();
    const QList<quint32> frame = session.property32(session.programWindow(), "_NET_FRAME_EXTENTS");
    QRect area = session.clientArea();
    if (frame.size() == 4) // left, right, top, bottom
        area.adjust(-int(frame[0]), -int(frame[2]), int(frame[1]), int(frame[3]));
    if (!session.grab(area).save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "screenshot: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
