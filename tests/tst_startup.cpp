// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "runtoend.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// What the program says when Qt gives up after start-up: the news itself, in one line, and
// the loss of the display only when the display is what was lost.
class tst_Startup : public QObject
{
    Q_OBJECT

private slots:
    void lastWords_data();
    void lastWords();
};

void tst_Startup::lastWords_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("a fatal message on the GUI thread")
        << QStringLiteral("gui") << QByteArray("color-configure: the first line of the news\n");
    // Offscreen there is no display connection, so this shows the line, not which thread may ask
    // the connection.
    QTest::newRow("a fatal message from another thread, ending in its first line")
        << QStringLiteral("thread") << QByteArray("color-configure: news from another thread\n");
    QTest::newRow("a platform whose connection broke")
        << QStringLiteral("broke") << QByteArray("color-configure: lost the connection to the display\n");
}

void tst_Startup::lastWords()
{
    QFETCH(QString, where);
    QFETCH(QByteArray, line);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A session's runtime directory, without which Qt says a line of its own first.
    const QTemporaryDir runtimeDir;
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir.path());
    const QString ended = RunToEnd(program, QStringLiteral(STARTUP_FATAL), {where}, environment);
    QVERIFY2(ended.isEmpty(), qPrintable(ended));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    QCOMPARE(program.readAllStandardError(), line);
}

QTEST_APPLESS_MAIN(tst_Startup)
#include "tst_startup.moc"
