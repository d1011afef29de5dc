// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "runtoend.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The built program as a process: what it does where it cannot open a window.
class tst_Program : public QObject
{
    Q_OBJECT

private slots:
    void noDisplay_data();
    void noDisplay();
    void otherQt();
};

void tst_Program::noDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("waylandDisplay");
    QTest::newRow("no arguments") << QStringList{} << QString();
    // Were Qt's options honoured, this would open an invisible window and never end.
    QTest::newRow("Qt's -platform is not honoured")
        << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen")} << QString();
    QTest::newRow("stray arguments") << QStringList{QStringLiteral("--help"), QStringLiteral("-stylesheet"),
                                                    QStringLiteral("/nonexistent.qss")}
                                     << QString();
    // The Wayland plugin complains before the platform gives up: still one line.
    QTest::newRow("Wayland display that nobody serves") << QStringList{} << QStringLiteral("color-configure-nobody");
}

void tst_Program::noDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, waylandDisplay);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        environment.remove(QString::fromLatin1(name));
    // A session's runtime directory, where Wayland looks for the display's socket; without one
    // libwayland itself prints a line of its own.
    const QTemporaryDir runtimeDir;
    if (!waylandDisplay.isEmpty()) {
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), waylandDisplay);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir.path());
    }
    const QString ended = RunToEnd(program, QStringLiteral(PROGRAM), arguments, environment);
    QVERIFY2(ended.isEmpty(), qPrintable(ended));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE_NE(program.exitCode(), 0);
    const QList<QByteArray> lines = program.readAllStandardError().trimmed().split('\n');
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.front().contains("display"), lines.front().constData());
    QVERIFY(program.readAllStandardOutput().isEmpty());
}

// Built on the private layout of one Qt, the program refuses any other, before it opens a window.
void tst_Program::otherQt()
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(OTHER_QT));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString ended = RunToEnd(program, QStringLiteral(PROGRAM), {}, environment);
    QVERIFY2(ended.isEmpty(), qPrintable(ended));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    QCOMPARE(program.readAllStandardError(),
             QByteArray("color-configure: built for Qt " QT_VERSION_STR ", cannot run with Qt 6.99.0\n"));
    QVERIFY(program.readAllStandardOutput().isEmpty());
}

QTEST_APPLESS_MAIN(tst_Program)
#include "tst_program.moc"
