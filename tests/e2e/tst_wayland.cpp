// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "mixer.h"

#include <QTest>

// The program under a Wayland compositor with no X server: it opens, and a screen reader sees
// its window, captions and bars.
class tst_Wayland : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void opens();
};

void tst_Wayland::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void tst_Wayland::opens()
{
    e2e::Mixer mixer({.server = e2e::DisplayServer::Wayland});
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    QCOMPARE(mixer.reader().name(mixer.window()), QStringLiteral("Color Configure"));
    QVERIFY2(mixer.reads(0, 0, 0), qPrintable(mixer.failure()));
    for (const char *bar : {"HScroll1", "HScroll2", "HScroll3"})
        QCOMPARE(mixer.reader().roleName(mixer.control(bar)), QStringLiteral("scroll bar"));
    // Wayland places windows itself: the design's position is not honoured, and not missed.
    QCOMPARE(mixer.session().program().state(), QProcess::Running);
    QCOMPARE(mixer.session().program().readAllStandardError(), QByteArray());
}

QTEST_GUILESS_MAIN(tst_Wayland)
#include "tst_wayland.moc"
