// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "frmmain.h"
#include "startup.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int, char **)
{
    // The program takes no arguments: not even Qt's own (-platform, -style, ...) reach it.
    char name[] = "color-configure";
    char *arguments[] = {name, nullptr};
    int count = 1;

    // The swatch's text box is built on the private layout of the Qt it was compiled with
    // (window/qt/textbox.h); on another it would draw wrong or crash.
    if (std::strcmp(qVersion(), QT_VERSION_STR) != 0) {
        std::fprintf(stderr, "color-configure: built for Qt %s, cannot run with Qt %s\n", QT_VERSION_STR, qVersion());
        return EXIT_FAILURE;
    }

    HoldStartupMessages();
    QApplication application(count, arguments);
    RunWithMessages();
    QApplication::setApplicationVersion(QStringLiteral(APP_VERSION));
    // Set before the window exists, so that it is linked to its desktop entry and icon.
    QApplication::setDesktopFileName(QStringLiteral(APP_ID));

    frmMain form;
    form.show();
    // Some window managers (openbox) give a new window that stays off the taskbar no focus unless
    // it asks; without it the keys would not reach HScroll1 until the user clicks the window.
    form.activateWindow();
    return application.exec();
}
