// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "desktops.h"
#include "endings.h"
#include "mixer.h"

#include <QTest>

using e2e::Ending;

// The ways a user ends the program, each seen from outside: the process ends with status 0
// and its window is gone. How soon is the benchmark's figure.
class tst_Ending : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void ends_data();
    void ends();
    void endsUnderDesktop_data();
    void endsUnderDesktop();
};

void tst_Ending::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void tst_Ending::ends_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::newRow("click on Exit") << Ending::ExitClicked;
    QTest::newRow("Alt+X") << Ending::AltX;
    QTest::newRow("the window manager's close key, Alt+F4") << Ending::AltF4;
    QTest::newRow("the window manager's close, asked by a taskbar") << Ending::CloseRequest;
}

void tst_Ending::ends()
{
    QFETCH(Ending, ending);
    e2e::Mixer mixer;
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    e2e::Session &session = mixer.session();

    e2e::End(session, mixer.place("cmdExit").center(), ending);
    e2e::VerifyEnded(session);
    QTRY_COMPARE_WITH_TIMEOUT(session.programWindows(), QList<xcb_window_t>(), e2e::kPatienceMs);
}

void tst_Ending::endsUnderDesktop_data()
{
    QTest::addColumn<e2e::Desktop>("desktop");
    QTest::addColumn<Ending>("ending");
    for (const e2e::Desktop &desktop : e2e::Desktops()) {
        QTest::addRow("%s: Alt+X", qPrintable(desktop.name)) << desktop << Ending::AltX;
        if (desktop.frameTakesXInput)
            QTest::addRow("%s: a click on the close box", qPrintable(desktop.name)) << desktop << Ending::CloseBox;
        else
            QTest::addRow("%s: the window manager's close", qPrintable(desktop.name))
                << desktop << Ending::CloseRequest;
    }
}

// Under each desktop's window manager the window opens with the first bar focused, and the
// program's own key and the frame's close box end it (where XTest cannot reach the frame, the
// window manager's close that the close box asks for).
void tst_Ending::endsUnderDesktop()
{
    QFETCH(const e2e::Desktop, desktop);
    QFETCH(Ending, ending);
    e2e::Mixer mixer(desktop.options);
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    QVERIFY2(mixer.waitForFocus("HScroll1"), qPrintable(mixer.failure()));
    e2e::Session &session = mixer.session();

    e2e::End(session, mixer.place("cmdExit").center(), ending);
    e2e::VerifyEnded(session);
    QTRY_COMPARE_WITH_TIMEOUT(session.programWindows(), QList<xcb_window_t>(), e2e::kPatienceMs);
}

QTEST_GUILESS_MAIN(tst_Ending)
#include "tst_ending.moc"
