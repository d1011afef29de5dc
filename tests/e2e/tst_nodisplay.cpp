#include "session.h"

#include <QTest>

// The program where its display has gone: it ends at once with a failure status and one line.
class tst_NoDisplay : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void displayGone();
};

void tst_NoDisplay::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void tst_NoDisplay::displayGone()
{
    e2e::Session session({.windowManager = e2e::WindowManager::None});
    QVERIFY2(session.start(), qPrintable(session.failure()));
    session.stopDisplayServer();
    QVERIFY2(session.startProgram(), qPrintable(session.failure()));
    QVERIFY2(session.waitForProgramEnd(10000), qPrintable(session.failure()));
    QCOMPARE(session.program().exitStatus(), QProcess::NormalExit);
    QVERIFY(session.program().exitCode() != 0);
    const QList<QByteArray> lines = session.program().readAllStandardError().trimmed().split('\n');
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.front().contains("cannot open a display"), lines.front().constData());
}

QTEST_GUILESS_MAIN(tst_NoDisplay)
#include "tst_nodisplay.moc"
