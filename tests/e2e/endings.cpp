// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "endings.h"

#include "xcbreply.h"

#include <QTest>

#include <X11/keysym.h>

namespace e2e {

namespace {

// The windows mapped at the top of the screen: frames, and the menus that come up over them.
int TopWindows(const Session &session)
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

void End(Session &session, QPoint exitButton, Ending ending)
{
    const QRect client = session.clientArea();
    const QList<quint32> frame = session.property32(session.programWindow(), "_NET_FRAME_EXTENTS");
    QCOMPARE(frame.size(), 4); // left, right, top, bottom
    switch (ending) {
    case Ending::ExitClicked:
        session.click(exitButton);
        break;
    case Ending::AltX:
        session.tapKey(XK_x, {XK_Alt_L});
        break;
    case Ending::AltF4:
        session.tapKey(XK_F4, {XK_Alt_L});
        break;
    case Ending::Enter:
        session.tapKey(XK_Return);
        break;
    case Ending::Space:
        session.tapKey(XK_space);
        break;
    case Ending::CloseRequest:
        session.sendToWindowManager(session.programWindow(), "_NET_CLOSE_WINDOW", {XCB_CURRENT_TIME, 2});
        break;
    case Ending::CloseBox: {
        // The last button at the right end of the title bar, as square as the bar is high.
        const int title = int(frame[2]) - int(frame[3]);
        session.click(QPoint(client.right() + int(frame[1]) - title / 2, client.top() - title / 2));
        break;
    }
    case Ending::SystemMenu: {
        const int before = TopWindows(session);
        session.tapKey(XK_space, {XK_Alt_L});
        // A menu comes up over the windows there.
        QTRY_COMPARE_GT_WITH_TIMEOUT(TopWindows(session), before, kPatienceMs);
        // C goes to the menu once it holds the keyboard.
        QVERIFY2(session.waitForKeyboardTaken(), qPrintable(session.failure()));
        session.tapKey(XK_c);
        break;
    }
    }
}

void VerifyEnded(Session &session)
{
    QVERIFY2(session.waitForProgramEnd(), qPrintable(session.failure()));
    QCOMPARE(session.program().exitStatus(), QProcess::NormalExit);
    QCOMPARE(session.program().exitCode(), 0);
    QCOMPARE(session.program().readAllStandardError(), QByteArray());
}

} // namespace e2e
