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
    void followsPalette_data();
    void followsPalette();
};

namespace {

struct Caption {
    std::string_view label;
    QColor text;
};

// The captions' text colours on their background, system colour 18.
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
    e2e::Mixer mixer({.dpi = dpi, .colorScheme = e2e::kDistinctColors});
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    e2e::Session &session = mixer.session();

    // Before any bar moves the swatch has system colour 8, the palette's window text.
    QVERIFY2(mixer.swatchShows(e2e::kDistinctColors.windowText), qPrintable(mixer.failure()));

    // The widest captions there are.
    e2e::ShowWidestCaptions(mixer);

    // The window's black shows wherever no control is.
    const QString offControls = e2e::BackgroundMismatch(mixer, Qt::black);
    QVERIFY2(offControls.isEmpty(), qPrintable(offControls));

    for (const Caption &caption : kCaptions) {
        const QString mismatch = e2e::CaptionMismatch(session.grab(mixer.place(caption.label)), caption.text,
                                                      e2e::kDistinctColors.buttonText);
        QVERIFY2(mismatch.isEmpty(), qPrintable(QString::fromUtf8(caption.label) + u' ' + mismatch));
    }
}

void tst_Screen::followsPalette_data()
{
    QTest::addColumn<QList<int>>("values");
    QTest::newRow("unmixed: the new window-text colour") << QList<int>{};
    QTest::newRow("mixed: the mix, whatever the palette") << QList<int>{10, 128, 200};
}

// The user picks other colours for the desktop while the window is open: the system colours the
// design names follow, the window's own colours stay.
void tst_Screen::followsPalette()
{
    QFETCH(QList<int>, values);
    e2e::Mixer mixer({.colorScheme = e2e::kDistinctColors});
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    e2e::Session &session = mixer.session();
    for (qsizetype i = 0; i < values.size(); ++i)
        QVERIFY2(mixer.moveWithKeys(e2e::kChannels[i].bar, values[i]), qPrintable(mixer.failure()));

    const e2e::ColorScheme other{QColor(0x10, 0xA0, 0x40), QColor(0xA0, 0xD0, 0xD0)};
    QVERIFY2(session.setColorScheme(other), qPrintable(session.failure()));
    // qt6ct takes up a new configuration some seconds after it was written; the captions'
    // ground shows when it has.
    QString mismatch;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     mismatch =
                         e2e::CaptionMismatch(session.grab(mixer.place("lblRed")), QColor(255, 0, 0), other.buttonText);
                     return mismatch.isEmpty();
                 },
                 e2e::kPatienceMs),
             qPrintable(QStringLiteral("lblRed ") + mismatch));
    const QColor swatch = values.isEmpty() ? other.windowText : QColor(values[0], values[1], values[2]);
    QVERIFY2(mixer.swatchShows(swatch), qPrintable(mixer.failure()));
    for (const Caption &caption : kCaptions) {
        mismatch = e2e::CaptionMismatch(session.grab(mixer.place(caption.label)), caption.text, other.buttonText);
        QVERIFY2(mismatch.isEmpty(), qPrintable(QString::fromUtf8(caption.label) + u' ' + mismatch));
    }
    mismatch = e2e::BackgroundMismatch(mixer, Qt::black);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

QTEST_GUILESS_MAIN(tst_Screen)
#include "tst_screen.moc"
