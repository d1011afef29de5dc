// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "endings.h"
#include "win32mixer.h"

#include <QTest>

#include <algorithm>

#include <X11/keysym.h>

using e2e::Ending;

// The ways a user ends the Windows program under Wine, each seen from outside: the process
// ends with status 0, says nothing, and its window is gone. And the way the program ends when
// it cannot make its window: it says so in a message box, and ends with status 1.
class tst_Win32Ending : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void ends_data();
    void ends();
    void failedCreation();
};

namespace {

const e2e::Win32Control *Find(const e2e::Win32Window &window, const QString &className)
{
    const auto found =
        std::find_if(window.controls.cbegin(), window.controls.cend(), [&](const e2e::Win32Control &control) {
            return control.className == className && !control.text.isEmpty();
        });
    return found == window.controls.cend() ? nullptr : &*found;
}

QString Contents(const e2e::Win32Window &window)
{
    QStringList contents;
    for (const e2e::Win32Control &control : window.controls)
        contents.append(QStringLiteral("%1 \"%2\"").arg(control.className, control.text));
    return QStringLiteral("the box holds ") + contents.join(QStringLiteral(", "));
}

} // namespace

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
    QTest::newRow("Enter on cmdExit") << Ending::Enter << 3;
    QTest::newRow("Space on cmdExit") << Ending::Space << 3;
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

// When a control cannot be made after the window's frame exists (here a window hook refuses the
// button), the half-made window goes, and a message box of the program's caption says what
// failed; it stays until the user closes it, and then the program ends with status 1.
void tst_Win32Ending::failedCreation()
{
    e2e::Win32Mixer mixer;
    QVERIFY2(mixer.openRefusingButton(), qPrintable(mixer.failure()));
    e2e::Session &session = mixer.session();
    const std::optional<e2e::Win32Window> box = mixer.window();
    QVERIFY2(box, qPrintable(mixer.failure()));
    QCOMPARE(box->className, QStringLiteral("#32770"));
    const e2e::Win32Control *message = Find(*box, QStringLiteral("Static"));
    const e2e::Win32Control *ok = Find(*box, QStringLiteral("Button"));
    QVERIFY2(message && ok, qPrintable(Contents(*box)));
    QVERIFY2(message->text.startsWith(QStringLiteral("CreateWindowEx: ")), qPrintable(message->text));
    QCOMPARE(session.program().state(), QProcess::Running);
    // A click that comes while Wine still sets the box up is lost, and the next one is taken.
    const int clicks = session.clickUntil(ok->place.center(),
                                          [&session] { return session.program().state() == QProcess::NotRunning; });
    QVERIFY2(clicks > 0, qPrintable(QStringLiteral("the program still runs after %1 clicks on OK").arg(-clicks)));
    QCOMPARE(session.program().exitStatus(), QProcess::NormalExit);
    QCOMPARE(session.program().exitCode(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(session.programWindows(), QList<xcb_window_t>(), e2e::kPatienceMs);
}

QTEST_GUILESS_MAIN(tst_Win32Ending)
#include "tst_win32ending.moc"
