// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "session.h"
#include "windowchecks.h"

#include <QTest>

// The window as the X server and the window manager see it: caption, place, size and frame.
class tst_Frame : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void placement_data();
    void placement();
    void frame();
};

namespace {

// WM_HINTS flags that carry an icon (ICCCM 4.1.2.4).
constexpr quint32 kIconPixmapHint = 1u << 2;
constexpr quint32 kIconWindowHint = 1u << 3;
constexpr quint32 kIconMaskHint = 1u << 5;

} // namespace

void tst_Frame::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void tst_Frame::placement_data()
{
    e2e::AddPlacementRows();
}

void tst_Frame::placement()
{
    QFETCH(int, dpi);
    QFETCH(QRect, clientArea);
    e2e::Session session({.dpi = dpi});
    QVERIFY2(session.start(), qPrintable(session.failure()));
    QVERIFY2(session.startProgram(), qPrintable(session.failure()));

    QCOMPARE(session.clientArea(), clientArea);
    e2e::VerifyFixedSize(session, clientArea);
}

void tst_Frame::frame()
{
    e2e::Session session;
    QVERIFY2(session.start(), qPrintable(session.failure()));
    QVERIFY2(session.startProgram(), qPrintable(session.failure()));
    const xcb_window_t window = session.programWindow();

    QCOMPARE(QString::fromUtf8(session.property(window, "_NET_WM_NAME")), QStringLiteral("Color Configure"));
    QCOMPARE(session.property(window, "WM_NAME"), QByteArray("Color Configure"));

    // A property that lists atoms, by their names.
    const auto atomNames = [&](const char *property) {
        QStringList names;
        for (quint32 atom : session.property32(window, property))
            names.append(session.atomName(atom));
        return names;
    };
    // What the window manager offers, having read the program's frame hints.
    const QStringList actions = atomNames("_NET_WM_ALLOWED_ACTIONS");
    QVERIFY2(actions.contains(QStringLiteral("_NET_WM_ACTION_CLOSE")), qPrintable(actions.join(u' ')));
    for (const char *absent :
         {"_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"})
        QVERIFY2(!actions.contains(QLatin1StringView(absent)), qPrintable(actions.join(u' ')));

    const QStringList states = atomNames("_NET_WM_STATE");
    QVERIFY2(states.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")), qPrintable(states.join(u' ')));

    QCOMPARE(session.property(window, "_NET_WM_ICON").size(), 0);
    const QList<quint32> wmHints = session.property32(window, "WM_HINTS");
    QVERIFY(!wmHints.isEmpty());
    QCOMPARE(wmHints.front() & (kIconPixmapHint | kIconWindowHint | kIconMaskHint), 0u);
}

QTEST_GUILESS_MAIN(tst_Frame)
#include "tst_frame.moc"
