// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "mixer.h"
#include "windowchecks.h"

#include <QTest>

#include <string_view>

// What the screen shows of the window, pixel for pixel, at the usual scale and at twice it.
class tst_Screen : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void screen_data();
    void screen();
};

namespace {

struct Caption {
    std::string_view label;
    QColor text;
};

// The captions' text colours on their background, system colour 18 (black under Fusion).
const Caption kCaptions[] = {
    {"lblRed", QColor(255, 0, 0)},
    {"lblGreen", QColor(0, 128, 0)},
    {"lblBlue", QColor(0, 0, 255)},
};

} // namespace

void tst_Screen::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void tst_Screen::screen_data()
{
    e2e::AddScaleRows();
}

void tst_Screen::screen()
{
    QFETCH(int, dpi);
    e2e::Mixer mixer({.dpi = dpi});
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    e2e::Session &session = mixer.session();

    // Before any bar moves the swatch has system colour 8, the palette's window text.
    QVERIFY2(mixer.swatchShows(Qt::black), qPrintable(mixer.failure()));

    // The widest captions there are.
    e2e::ShowWidestCaptions(mixer);

    // The window's black shows wherever no control is.
    const QString offControls = e2e::BackgroundMismatch(mixer, Qt::black);
    QVERIFY2(offControls.isEmpty(), qPrintable(offControls));

    for (const Caption &caption : kCaptions) {
        const QString mismatch =
            e2e::CaptionMismatch(session.grab(mixer.place(caption.label)), caption.text, Qt::black);
        QVERIFY2(mismatch.isEmpty(), qPrintable(QString::fromUtf8(caption.label) + u' ' + mismatch));
    }
}

QTEST_GUILESS_MAIN(tst_Screen)
#include "tst_screen.moc"
