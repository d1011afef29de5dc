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
};

void tst_Ending::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void tst_Ending::ends_data()
{
    QTest::addColumn<e2e::Desktop>("desktop");
    QTest::addColumn<Ending>("ending");
    // Under every desktop the program's own key and the frame's close box end it (where XTest
    // cannot reach the frame, the window manager's close that the close box asks for); under
    // icewm every other way too.
    enum class Under { IceWM, Every, FrameTakingXInput, IceWMOrFrameOutOfReach };
    const struct {
        const char *name;
        Ending ending;
        Under under;
    } endings[] = {
        {"click on Exit", Ending::ExitClicked, Under::IceWM},
        {"Alt+X", Ending::AltX, Under::Every},
        {"the window manager's close key, Alt+F4", Ending::AltF4, Under::IceWM},
        {"the window manager's close, asked by a taskbar", Ending::CloseRequest, Under::IceWMOrFrameOutOfReach},
        {"a click on the close box", Ending::CloseBox, Under::FrameTakingXInput},
    };
    for (const e2e::Desktop &desktop : e2e::Desktops()) {
        const bool icewm = desktop.options.server == e2e::DisplayServer::X11
                           && desktop.options.windowManager == e2e::WindowManager::IceWM;
        for (const auto &ending : endings) {
            const bool runs =
                ending.under == Under::Every || (ending.under == Under::IceWM && icewm)
                || (ending.under == Under::FrameTakingXInput && desktop.frameTakesXInput)
                || (ending.under == Under::IceWMOrFrameOutOfReach && (icewm || !desktop.frameTakesXInput));
            if (runs)
                QTest::addRow("%s: %s", qPrintable(desktop.name), ending.name) << desktop << ending.ending;
        }
    }
}

// The window opens with the first bar focused, and each way ends it.
void tst_Ending::ends()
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
