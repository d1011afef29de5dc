#include "mixer.h"

#include <QTest>

#include <X11/keysym.h>

// What a screen reader reads from the running program: names, roles, values and the focus.
class tst_ScreenReader : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void controls_data();
    void controls();
    void opensUnmixed();
    void opensWithFocus_data();
    void opensWithFocus();
    void tabOrder();
};

void tst_ScreenReader::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void tst_ScreenReader::controls_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("name");
    QTest::newRow("txtColor") << QStringLiteral("txtColor") << QStringLiteral("text") << QStringLiteral("Mixed color");
    QTest::newRow("cmdExit") << QStringLiteral("cmdExit") << QStringLiteral("push button") << QStringLiteral("Exit");
    QTest::newRow("HScroll1") << QStringLiteral("HScroll1") << QStringLiteral("scroll bar") << QStringLiteral("Red");
    QTest::newRow("HScroll2") << QStringLiteral("HScroll2") << QStringLiteral("scroll bar") << QStringLiteral("Green");
    QTest::newRow("HScroll3") << QStringLiteral("HScroll3") << QStringLiteral("scroll bar") << QStringLiteral("Blue");
    QTest::newRow("lblRed") << QStringLiteral("lblRed") << QStringLiteral("label") << QStringLiteral("Red: 0");
    QTest::newRow("lblGreen") << QStringLiteral("lblGreen") << QStringLiteral("label") << QStringLiteral("Green: 0");
    QTest::newRow("lblBlue") << QStringLiteral("lblBlue") << QStringLiteral("label") << QStringLiteral("Blue: 0");
}

void tst_ScreenReader::controls()
{
    QFETCH(QString, control);
    QFETCH(QString, role);
    QFETCH(QString, name);
    e2e::Mixer mixer;
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    QCOMPARE(mixer.reader().name(mixer.window()), QStringLiteral("Color Configure"));
    const e2e::Accessible object = mixer.control(control.toStdString());
    QCOMPARE(mixer.reader().roleName(object), role);
    QCOMPARE(mixer.reader().name(object), name);
}

void tst_ScreenReader::opensUnmixed()
{
    e2e::Mixer mixer;
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    QVERIFY2(mixer.shows(0, 0, 0), qPrintable(mixer.failure()));
    QCOMPARE(mixer.reader().text(mixer.control("txtColor")), QString());
}

void tst_ScreenReader::opensWithFocus_data()
{
    QTest::addColumn<e2e::WindowManager>("manager");
    QTest::newRow("icewm") << e2e::WindowManager::IceWM;
    QTest::newRow("openbox, which focuses a window off the taskbar only on request") << e2e::WindowManager::Openbox;
}

// The keys reach the red bar from the start, without a click into the window first.
void tst_ScreenReader::opensWithFocus()
{
    QFETCH(e2e::WindowManager, manager);
    e2e::Mixer mixer({.windowManager = manager});
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    QTRY_COMPARE(mixer.focusedControl(), QStringLiteral("HScroll1"));
    mixer.session().tapKey(XK_Right);
    QVERIFY2(mixer.shows(1, 0, 0), qPrintable(mixer.failure()));
}

void tst_ScreenReader::tabOrder()
{
    e2e::Mixer mixer;
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    const std::string_view order[] = {"HScroll1", "HScroll2", "HScroll3", "cmdExit", "txtColor", "HScroll1"};
    for (std::size_t i = 0; i < std::size(order); ++i) {
        if (i > 0)
            mixer.session().tapKey(XK_Tab);
        QTRY_COMPARE(mixer.focusedControl(), QString::fromUtf8(order[i].data(), qsizetype(order[i].size())));
    }
}

QTEST_GUILESS_MAIN(tst_ScreenReader)
#include "tst_screenreader.moc"
