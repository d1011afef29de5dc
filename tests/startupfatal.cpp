// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

// The program's start-up with nothing after it but one message of Qt's, for tst_startup:
//   startup-fatal gui|thread|broke
// gui: a fatal message on the GUI thread; thread: one from another thread; broke: the warning
// with which a platform says its display connection broke.
#include "startup.h"

#include <QGuiApplication>

#include <cstring>
#include <thread>

int main(int argc, char **argv)
{
    HoldStartupMessages();
    QGuiApplication application(argc, argv);
    RunWithMessages();
    const char *where = argc > 1 ? argv[1] : "";
    if (std::strcmp(where, "gui") == 0) {
        qFatal("the first line of the news\nand a second");
    } else if (std::strcmp(where, "thread") == 0) {
        std::thread([] { qFatal("news from another thread\nand a second"); }).join();
    } else if (std::strcmp(where, "broke") == 0) {
        qWarning("The Wayland connection broke. Did the Wayland compositor die?");
    }
    return 0;
}
