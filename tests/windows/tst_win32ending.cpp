// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "endings.h"
#include "win32mixer.h"

#include <QTest>

#include <X11/keysym.h>

using e2e::Ending;

// The ways a user ends the Windows program under Wine, each seen from outside: the process
// ends with status 0, says nothing, and its window is gone.
class tst_Win32Ending : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void ends_data();
    void ends();
};

void tst_Win32Ending::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void tst_Win32Ending::ends_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<int>("tabs"); // from HScroll1, before the ending
    QTest::newRow("click on Exit") << Ending::ExitClicked << 0;
    // Alt+X presses Exit whichever control has the focus.
    QTest::newRow("Alt+X on HScroll1") << Ending::AltX << 0;
    QTest::newRow("Alt+X on HScroll2") << Ending::AltX << 1;
    QTest::newRow("Alt+X on HScroll3") << Ending::AltX << 2;
    QTest::newRow("Alt+X on cmdExit") << Ending::AltX << 3;
    QTest::newRow("Alt+X on txtColor") << Ending::AltX << 4;
    QTest::newRow("the close box") << Ending::CloseBox << 0;
    QTest::newRow("the window manager's close, asked by a taskbar") << Ending::CloseRequest << 0;
    // Under a window manager the system menu is the one the manager shows for the window.
    QTest::newRow("the system menu's Close: Alt+Space, C") << Ending::SystemMenu << 0;
    QTest::newRow("Alt+F4") << Ending::AltF4 << 0;
}

void tst_Win32Ending::ends()
{
    QFETCH(Ending, ending);
    QFETCH(int, tabs);
    e2e::Win32Mixer mixer;
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    e2e::Session &session = mixer.session();
    for (int tab = 0; tab < tabs; ++tab)
        session.tapKey(XK_Tab);
    const char *const order[] = {"HScroll1", "HScroll2", "HScroll3", "cmdExit", "txtColor"};
    QVERIFY2(mixer.waitForFocus(order[tabs]), qPrintable(mixer.failure()));

    e2e::End(session, mixer.place("cmdExit").center(), ending);
    e2e::VerifyEnded(session);
    QTRY_COMPARE_WITH_TIMEOUT(session.programWindows(), QList<xcb_window_t>(), e2e::kPatienceMs);
}

QTEST_GUILESS_MAIN(tst_Win32Ending)
#include "tst_win32ending.moc"
