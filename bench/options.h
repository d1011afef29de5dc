// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

// What the benchmark's Qt programs share: how they stop on a failure, and their one option.

// Ends the program with the reason, after its name.
[[noreturn]] inline void Fail(const QString &why)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(why));
    std::exit(EXIT_FAILURE);
}

// The count the program is given as "--OPTION N", or the default when it is given none; any
// other arguments, or a count below 1, end the program with its usage.
inline int CountOption(const char *option, int count)
{
    const QString name = QLatin1StringView(option);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 3 && arguments[1] == name)
        count = arguments[2].toInt();
    else if (arguments.size() != 1)
        Fail(QStringLiteral("usage: %1 [%2 N]").arg(QCoreApplication::applicationName(), name));
    if (count < 1)
        Fail(QStringLiteral("%1 takes a number of at least 1").arg(name));
    return count;
}
