// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "win32mixer.h"
#include "xcbreply.h"

#include <QTest>

#include <X11/keysym.h>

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

namespace {

enum class Ending { ExitClicked, AltX, CloseBox, CloseRequest, SystemMenu, AltF4 };

constexpr int kEndTimeoutMs = 5000;

// The windows mapped at the top of the screen: frames, and the menus that come up over them.
int TopWindows(const e2e::Session &session)
{
    xcb_connection_t *connection = session.connection();
    const auto tree = Owned(xcb_query_tree_reply(connection, xcb_query_tree(connection, session.root()), nullptr));
    if (!tree)
        return 0;
    int count = 0;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const auto attributes = Owned(
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, children[i]), nullptr));
        count += attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    return count;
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

    const QRect client = session.clientArea();
    const QList<quint32> frame = session.property32(session.programWindow(), "_NET_FRAME_EXTENTS");
    QCOMPARE(frame.size(), 4); // left, right, top, bottom
    switch (ending) {
    case Ending::ExitClicked:
        session.click(mixer.place("cmdExit").center());
        break;
    case Ending::AltX:
        session.tapKey(XK_x, {XK_Alt_L});
        break;
    case Ending::CloseBox: {
        // The last button at the right end of the title bar, as square as the bar is high.
        const int title = int(frame[2]) - int(frame[3]);
        session.click(QPoint(client.right() + int(frame[1]) - title / 2, client.top() - title / 2));
        break;
    }
    case Ending::CloseRequest:
        session.sendToWindowManager(session.programWindow(), "_NET_CLOSE_WINDOW", {XCB_CURRENT_TIME, 2});
        break;
    case Ending::SystemMenu: {
        const int before = TopWindows(session);
        session.tapKey(XK_space, {XK_Alt_L});
        QVERIFY2(QTest::qWaitFor([&] { return TopWindows(session) > before; }, kEndTimeoutMs), "no menu came up");
        session.tapKey(XK_c);
        break;
    }
    case Ending::AltF4:
        session.tapKey(XK_F4, {XK_Alt_L});
        break;
    }
    QVERIFY2(session.waitForProgramEnd(kEndTimeoutMs), qPrintable(session.failure()));
    QCOMPARE(session.program().exitStatus(), QProcess::NormalExit);
    QCOMPARE(session.program().exitCode(), 0);
    QCOMPARE(session.program().readAllStandardError(), QByteArray());
    QVERIFY(QTest::qWaitFor([&] { return session.programWindows().isEmpty(); }, kEndTimeoutMs));
}

QTEST_GUILESS_MAIN(tst_Win32Ending)
#include "tst_win32ending.moc"
