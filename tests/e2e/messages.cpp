// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "messages.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QThread>

namespace e2e {
namespace {

QtMessageHandler testHandler = nullptr;

void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (type == QtFatalMsg || !application || QThread::currentThread() == application->thread()) {
        testHandler(type, context, message);
        return;
    }
    // The context's strings may not outlive the call: the message takes copies along, null
    // where they are null.
    const auto text = [](const QByteArray &copy) { return copy.isNull() ? nullptr : copy.constData(); };
    QMetaObject::invokeMethod(
        application,
        [type, message, line = context.line, file = QByteArray(context.file), function = QByteArray(context.function),
         category = QByteArray(context.category),
         text] { testHandler(type, QMessageLogContext(text(file), line, text(function), text(category)), message); },
        Qt::QueuedConnection);
}

} // namespace

void HandleMessagesInTestThread()
{
    testHandler = qInstallMessageHandler(handle);
}

} // namespace e2e
