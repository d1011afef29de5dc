// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "endings.h"
#include "mixer.h"
#include "windowchecks.h"

#include <QTest>

using e2e::Compositor;
using e2e::Ending;

// The program on the Wayland desktops that start an X server for X11 programs (Xwayland), GNOME's
// mutter and Plasma's KWin: it opens as an X11 window, so that it stands at its place, off the
// taskbar, with the frame it asks for.
class tst_XWayland : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void frame_data();
    void frame();
    void ends_data();
    void ends();
    void userPlatform_data();
    void userPlatform();
};

namespace {

void AddDesktopRows()
{
    QTest::addColumn<Compositor>("compositor");
    // Whether the window manager offers to minimize the window: KWin does so for every normal
    // window whatever its frame hints ask.
    QTest::addColumn<bool>("minimizes");
    QTest::newRow("GNOME: mutter") << Compositor::Mutter << false;
    QTest::newRow("Plasma: KWin") << Compositor::KWin << true;
}

QStringList AtomNames(const e2e::Session &session, const char *property)
{
    QStringList names;
    for (quint32 atom : session.property32(session.programWindow(), property))
        names.append(session.atomName(atom));
    return names;
}

} // namespace

void tst_XWayland::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void tst_XWayland::frame_data()
{
    AddDesktopRows();
}

void tst_XWayland::frame()
{
    QFETCH(Compositor, compositor);
    QFETCH(bool, minimizes);
    e2e::Mixer mixer({.server = e2e::DisplayServer::Wayland, .compositor = compositor});
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    e2e::Session &session = mixer.session();
    QVERIFY2(mixer.waitForFocus("HScroll1"), qPrintable(mixer.failure()));

    QCOMPARE(session.clientArea(), QRect(163, 210, 514, 121));
    const QStringList actions = AtomNames(session, "_NET_WM_ALLOWED_ACTIONS");
    QVERIFY2(actions.contains(QStringLiteral("_NET_WM_ACTION_CLOSE")), qPrintable(actions.join(u' ')));
    QCOMPARE(actions.contains(QStringLiteral("_NET_WM_ACTION_MINIMIZE")), minimizes);
    for (const char *absent : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"})
        QVERIFY2(!actions.contains(QLatin1StringView(absent)), qPrintable(actions.join(u' ')));
    const QStringList states = AtomNames(session, "_NET_WM_STATE");
    QVERIFY2(states.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")), qPrintable(states.join(u' ')));
    // The compositor takes the frame's input from its own seat, not from the X server: XTest
    // cannot drag the frame there.
    e2e::VerifySizeHints(session, QRect(163, 210, 514, 121));
    QCOMPARE(session.program().readAllStandardError(), QByteArray());
}

void tst_XWayland::ends_data()
{
    QTest::addColumn<Compositor>("compositor");
    QTest::addColumn<Ending>("ending");
    for (const auto &[desktop, compositor] :
         {std::pair{"GNOME", Compositor::Mutter}, std::pair{"Plasma", Compositor::KWin}}) {
        QTest::addRow("%s: Alt+X", desktop) << compositor << Ending::AltX;
        // The close box, as the frame's drags, takes no XTest input there.
        QTest::addRow("%s: the window manager's close", desktop) << compositor << Ending::CloseRequest;
    }
}

void tst_XWayland::ends()
{
    QFETCH(Compositor, compositor);
    QFETCH(Ending, ending);
    e2e::Mixer mixer({.server = e2e::DisplayServer::Wayland, .compositor = compositor});
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    e2e::Session &session = mixer.session();
    e2e::End(session, mixer.place("cmdExit").center(), ending);
    e2e::VerifyEnded(session);
}

void tst_XWayland::userPlatform_data()
{
    AddDesktopRows();
}

// A user who asks Qt for Wayland gets it: once the window is active, with the focus in it, the
// X server has none of it.
void tst_XWayland::userPlatform()
{
    QFETCH(Compositor, compositor);
    e2e::Mixer mixer({.server = e2e::DisplayServer::Wayland,
                      .compositor = compositor,
                      .programVariables = {QStringLiteral("QT_QPA_PLATFORM=wayland")}});
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    QVERIFY2(mixer.waitForFocus("HScroll1"), qPrintable(mixer.failure()));
    QCOMPARE(mixer.session().programWindows(), QList<xcb_window_t>());
}

QTEST_GUILESS_MAIN(tst_XWayland)
#include "tst_xwayland.moc"
