// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "design.h"
#include "mixer.h"
#include "toolkit.h"

#include <QTest>

#include <X11/keysym.h>

#include <algorithm>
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

// A channel of text drawn on black: none where the text colour has none, never more than it.
bool Covers(int text, int pixel)
{
    return text == 0 ? pixel == 0 : pixel <= text;
}

// Text drawn in one colour on black: every pixel is that colour at some coverage, some pixel
// fully covered, and none in the last column or row, so the text is not cut off.
QString CaptionMismatch(const QImage &label, QColor text)
{
    bool fullyCovered = false;
    for (int y = 0; y < label.height(); ++y) {
        for (int x = 0; x < label.width(); ++x) {
            const QColor pixel = label.pixelColor(x, y);
            if (!Covers(text.red(), pixel.red()) || !Covers(text.green(), pixel.green())
                || !Covers(text.blue(), pixel.blue()))
                return QStringLiteral("%1 at %2,%3").arg(pixel.name()).arg(x).arg(y);
            fullyCovered = fullyCovered || pixel == text;
            const bool edge = x == label.width() - 1 || y == label.height() - 1;
            if (edge && pixel != Qt::black)
                return QStringLiteral("text reaches the edge at %1,%2").arg(x).arg(y);
        }
    }
    return fullyCovered ? QString() : QStringLiteral("no pixel in the full text colour");
}

} // namespace

void tst_Screen::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void tst_Screen::screen_data()
{
    QTest::addColumn<int>("dpi");
    QTest::newRow("96 dpi") << 96;
    QTest::newRow("192 dpi") << 192;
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
    for (int bar = 0; bar < 3; ++bar) {
        session.tapKey(XK_End);
        session.tapKey(XK_Tab);
    }
    QVERIFY2(mixer.shows(255, 255, 255), qPrintable(mixer.failure()));

    // The window's black shows wherever no control is.
    const QRect client = session.clientArea();
    const QImage window = session.grab(client);
    QVERIFY(!window.isNull());
    QList<QRect> controls;
    for (const ControlDesign &design : kMixerDesign.controls)
        controls.append(mixer.place(design.name));
    for (int y = 0; y < window.height(); ++y) {
        for (int x = 0; x < window.width(); ++x) {
            const QPoint at = client.topLeft() + QPoint(x, y);
            const bool onControl =
                std::ranges::any_of(controls, [at](const QRect &place) { return place.contains(at); });
            if (!onControl && window.pixelColor(x, y) != Qt::black)
                QFAIL(qPrintable(QStringLiteral("%1 at %2,%3").arg(window.pixelColor(x, y).name()).arg(x).arg(y)));
        }
    }

    for (const Caption &caption : kCaptions) {
        const QString mismatch = CaptionMismatch(session.grab(mixer.place(caption.label)), caption.text);
        QVERIFY2(mismatch.isEmpty(), qPrintable(ToQString(caption.label) + u' ' + mismatch));
    }
}

QTEST_GUILESS_MAIN(tst_Screen)
#include "tst_screen.moc"
