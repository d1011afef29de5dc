// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Runs the program with these arguments and this environment until it ends by itself, within
// a minute, which a loaded machine leaves it; one still running then is killed. Empty when it
// ended, else what went wrong.
inline QString RunToEnd(QProcess &process, const QString &program, const QStringList &arguments,
                        const QProcessEnvironment &environment)
{
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted())
        return QStringLiteral("%1 did not start: %2").arg(program, process.errorString());
    if (process.waitForFinished(60000))
        return {};
    process.kill();
    process.waitForFinished();
    return QStringLiteral("%1 did not end within a minute").arg(program);
}
