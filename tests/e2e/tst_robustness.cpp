#include "atspi.h"
#include "session.h"

#include <QTest>

// The program when its surroundings fail it.
class tst_Robustness : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void displayGoesAway_data();
    void displayGoesAway();
};

void tst_Robustness::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void tst_Robustness::displayGoesAway_data()
{
    QTest::addColumn<bool>("wayland");
    QTest::addColumn<bool>("holding");
    QTest::newRow("X server, window idle") << false << false;
    // The pointer is grabbed and the bar's repeat timer runs when the server goes.
    QTest::newRow("X server, button held on a bar") << false << true;
    QTest::newRow("Wayland compositor, window idle") << true << false;
}

// The program leaves by itself, with a failure status and one line, neither hanging on the
// dead connection nor dumping core.
void tst_Robustness::displayGoesAway()
{
    QFETCH(bool, wayland);
    QFETCH(bool, holding);
    e2e::Session session({.server = wayland ? e2e::DisplayServer::Wayland : e2e::DisplayServer::X11});
    QVERIFY2(session.start(), qPrintable(session.failure()));
    QVERIFY2(session.startProgram(), qPrintable(session.failure()));
    // On Wayland the window is not seen from outside; the program is up once it has joined the
    // accessibility registry.
    const e2e::ScreenReader reader(session.accessibilityBus());
    QVERIFY(e2e::WaitFor([&] { return !reader.application(session.program().processId()).isNull(); }));
    if (holding) {
        // The middle of HScroll1's track.
        session.moveMouse(session.clientArea().topLeft() + QPoint(308, 16));
        session.pressButton();
    }

    session.killDisplayServer();

    QVERIFY2(session.waitForProgramEnd(2000), qPrintable(session.failure()));
    QProcess &program = session.program();
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY(program.exitCode() != 0);
    const QByteArray errors = program.readAllStandardError();
    QVERIFY2(errors.endsWith('\n') && errors.count('\n') == 1, errors.constData());
    QVERIFY2(errors.contains("display"), errors.constData());
    QVERIFY(program.readAllStandardOutput().isEmpty());
}

QTEST_GUILESS_MAIN(tst_Robustness)
#include "tst_robustness.moc"
