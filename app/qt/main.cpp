// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "frmmain.h"
#include "startup.h"

#include <QApplication>

int main(int, char **)
{
    // The program takes no arguments: not even Qt's own (-platform, -style, ...) reach it.
    char name[] = "color-configure";
    char *arguments[] = {name, nullptr};
    int count = 1;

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
