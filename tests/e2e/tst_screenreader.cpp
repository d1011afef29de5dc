// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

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
    void swatchDescription_data();
    void swatchDescription();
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
    QTRY_COMPARE_WITH_TIMEOUT(mixer.focusedControl(), QStringLiteral("HScroll1"), e2e::kPatienceMs);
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
        QTRY_COMPARE_WITH_TIMEOUT(mixer.focusedControl(),
                                  QString::fromUtf8(order[i].data(), qsizetype(order[i].size())), e2e::kPatienceMs);
    }
}

void tst_ScreenReader::swatchDescription_data()
{
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("description");
    // Before any bar moves the swatch shows system colour 8, this session's black.
    QTest::newRow("at start, the window-text colour")
        << QList<int>{} << QString() << QStringLiteral("red 0, green 0, blue 0");
    QTest::newRow("mixed") << QList<int>{10, 128, 200} << QString() << QStringLiteral("red 10, green 128, blue 200");
    QTest::newRow("mixed, with text typed into the swatch")
        << QList<int>{255, 0, 7} << QStringLiteral("abc") << QStringLiteral("red 255, green 0, blue 7");
}

// The swatch says which colour it shows, as its background has it when the reader asks.
void tst_ScreenReader::swatchDescription()
{
    QFETCH(QList<int>, values);
    QFETCH(QString, typed);
    QFETCH(QString, description);
    e2e::Mixer mixer;
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    for (qsizetype i = 0; i < values.size(); ++i)
        QVERIFY2(mixer.moveWithKeys(e2e::kChannels[i].bar, values[i]), qPrintable(mixer.failure()));
    const e2e::Accessible swatch = mixer.control("txtColor");
    if (!typed.isEmpty()) {
        mixer.session().click(mixer.place("txtColor").center());
        QTRY_VERIFY_WITH_TIMEOUT(mixer.reader().focused(mixer.window()) == swatch, e2e::kPatienceMs);
        for (QChar letter : typed)
            mixer.session().tapKey(letter.unicode());
        QTRY_COMPARE_WITH_TIMEOUT(mixer.reader().text(swatch), typed, e2e::kPatienceMs);
    }
    QTRY_COMPARE_WITH_TIMEOUT(mixer.reader().description(swatch), description, e2e::kPatienceMs);
    QCOMPARE(mixer.reader().name(swatch), QStringLiteral("Mixed color"));
}

QTEST_GUILESS_MAIN(tst_ScreenReader)
#include "tst_screenreader.moc"
