// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "mixer.h"
#include "windowchecks.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <cmath>
#include <string_view>

// The program on GNOME's and Plasma's Wayland compositors, each with one output of 2560 x 1440
// pixels at a scale as the desktop's display settings set it, and Xft.dpi as its settings
// daemon sets it for X11 programs. Its pixels are the screen's own: an X11 window where the
// compositor gives X11 programs the output's pixels, the design's size times the scale; a
// Wayland window, drawn at the output's scale, where the compositor would scale an X11 window up.
class tst_Scale : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void sharp_data();
    void sharp();
    void userPlatform();
};

namespace {

// What the window shows at the widest captions, on kDistinctColors' button-text ground.
const std::pair<std::string_view, QColor> kCaptions[] = {
    {"lblRed", QColor(255, 0, 0)},
    {"lblGreen", QColor(0, 128, 0)},
    {"lblBlue", QColor(0, 0, 255)},
};

// What the program tells the compositor and hears from it of scales, in its WAYLAND_DEBUG lines
// (libwayland 1.22 names an object interface#id, before that interface@id): the outputs'
// modes and scales, the buffer scale it sets, and the fractional scale the compositor prefers
// for its surface (wp_fractional_scale_v1, in 120ths).
QStringList ScaleLines(const QString &debug)
{
    static const QRegularExpression line(
        QStringLiteral("^.*(wl_output[@#]\\d+\\.(mode|scale)|set_buffer_scale|preferred_scale|set_destination).*$"),
        QRegularExpression::MultilineOption);
    QStringList lines;
    for (const QRegularExpressionMatch &match : line.globalMatch(debug))
        lines << match.captured(0).trimmed();
    return lines;
}

// The scale the program's surface is drawn at, by those lines: the buffer scale it sets, or
// the fractional scale where it takes that up (with a viewport). 0 when it made no surface.
double DrawnScale(const QStringList &lines)
{
    static const QRegularExpression bufferScale(QStringLiteral("set_buffer_scale\\((\\d+)\\)"));
    static const QRegularExpression preferred(QStringLiteral("preferred_scale\\((\\d+)\\)"));
    const bool viewport = !lines.filter(QStringLiteral("set_destination")).isEmpty();
    double scale = 0;
    for (const QString &line : lines) {
        if (const QRegularExpressionMatch match = bufferScale.match(line); match.hasMatch())
            scale = std::max(scale, match.captured(1).toDouble());
        else if (const QRegularExpressionMatch fraction = preferred.match(line); viewport && fraction.hasMatch())
            scale = std::max(scale, fraction.captured(1).toDouble() / 120);
    }
    return scale;
}

int MutterMajorVersion()
{
    QProcess mutter;
    mutter.start(QStringLiteral("mutter"), {QStringLiteral("--version")});
    mutter.waitForFinished(e2e::kPatienceMs);
    return QRegularExpression(QStringLiteral("mutter (\\d+)"))
        .match(QString::fromLocal8Bit(mutter.readAllStandardOutput()))
        .captured(1)
        .toInt();
}

} // namespace

void tst_Scale::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void tst_Scale::sharp_data()
{
    QTest::addColumn<e2e::Compositor>("compositor");
    QTest::addColumn<double>("scale");
    QTest::addColumn<e2e::XwaylandScaling>("xwayland");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<bool>("onWayland");
    using enum e2e::XwaylandScaling;
    const auto row = [](const char *tag, e2e::Compositor compositor, double scale, e2e::XwaylandScaling xwayland,
                        int dpi,
                        bool onWayland) { QTest::newRow(tag) << compositor << scale << xwayland << dpi << onWayland; };
    const e2e::Compositor gnome = e2e::Compositor::Mutter;
    const e2e::Compositor plasma = e2e::Compositor::KWin;
    row("GNOME 100 %", gnome, 1, OwnPixels, 96, false);
    row("GNOME 200 %, whole-number scaling", gnome, 2, OwnPixels, 192, false);
    row("GNOME 125 %, fractional", gnome, 1.25, Logical, 96, true);
    row("GNOME 150 %, fractional", gnome, 1.5, Logical, 96, true);
    row("GNOME 200 %, fractional", gnome, 2, Logical, 96, true);
    row("GNOME 125 %, fractional, X11 at the next whole scale", gnome, 1.25, NextWholeScale, 192, false);
    row("GNOME 150 %, fractional, X11 at the next whole scale", gnome, 1.5, NextWholeScale, 192, false);
    row("Plasma 100 %", plasma, 1, OwnPixels, 96, false);
    row("Plasma 125 %, X11 scaled by the system", plasma, 1.25, Logical, 96, true);
    row("Plasma 150 %, X11 scaled by the system", plasma, 1.5, Logical, 96, true);
    row("Plasma 200 %, X11 scaled by the system", plasma, 2, Logical, 96, true);
    row("Plasma 125 %, X11 programs scale themselves", plasma, 1.25, OwnPixels, 120, false);
    row("Plasma 150 %, X11 programs scale themselves", plasma, 1.5, OwnPixels, 144, false);
    row("Plasma 200 %, X11 programs scale themselves", plasma, 2, OwnPixels, 192, false);
}

void tst_Scale::sharp()
{
    QFETCH(e2e::Compositor, compositor);
    QFETCH(double, scale);
    QFETCH(e2e::XwaylandScaling, xwayland);
    QFETCH(int, dpi);
    QFETCH(bool, onWayland);
    if (xwayland == e2e::XwaylandScaling::NextWholeScale && MutterMajorVersion() < 48)
        QSKIP("mutter gives X11 programs the next whole scale from version 48");
    e2e::Mixer mixer({.server = e2e::DisplayServer::Wayland,
                      .compositor = compositor,
                      .dpi = dpi,
                      .programVariables = {QStringLiteral("WAYLAND_DEBUG=client")},
                      .colorScheme = e2e::kDistinctColors,
                      .outputScale = e2e::OutputScale{scale, xwayland},
                      .programOnWayland = onWayland});
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    e2e::Session &session = mixer.session();
    const QSize xScreen = session.screenGeometry(session.root()).size();
    const QList<xcb_window_t> xWindows = session.programWindows();

    // The program's lines as they come; on Wayland, until its surface has the output's scale.
    // mutter offers 1.4953 for 150 %, which a fractional scale in 120ths rounds down.
    QString debug;
    double drawn = 0;
    const auto readLines = [&] {
        debug += QString::fromLocal8Bit(session.program().readAllStandardError());
        drawn = DrawnScale(ScaleLines(debug));
        return drawn >= scale - 0.02;
    };
    // The checks below say what came; the wait only gives it the time.
    if (onWayland)
        static_cast<void>(QTest::qWaitFor(readLines, e2e::kPatienceMs));
    else
        readLines();
    const QString saw =
        QStringLiteral("Xwayland's screen %1x%2; the program's lines:\n").arg(xScreen.width()).arg(xScreen.height())
        + ScaleLines(debug).join(u'\n');
    if (onWayland) {
        qInfo("Xwayland's screen %dx%d; a Wayland window drawn at scale %g", xScreen.width(), xScreen.height(), drawn);
        QVERIFY2(xWindows.isEmpty(), qPrintable(saw));
        QVERIFY2(drawn >= scale - 0.02, qPrintable(saw));
        return;
    }
    const QSize client = session.clientArea().size();
    qInfo("Xwayland's screen %dx%d; an X11 window of %dx%d", xScreen.width(), xScreen.height(), client.width(),
          client.height());
    QVERIFY2(xWindows.size() == 1, qPrintable(saw));
    // The screen's own pixels, or more, which the compositor scales down.
    QVERIFY2(qint64(xScreen.width()) * xScreen.height() >= qint64(2560) * 1440, qPrintable(saw));
    const QSizeF designed = QSizeF(e2e::kClientAreaAt96Dpi.size()) * dpi / 96;
    QCOMPARE_LE(std::abs(client.width() - designed.width()), 2.0);
    QCOMPARE_LE(std::abs(client.height() - designed.height()), 2.0);
    e2e::ShowWidestCaptions(mixer);
    for (const auto &[label, text] : kCaptions) {
        const QString mismatch =
            e2e::CaptionMismatch(session.grab(mixer.place(label)), text, e2e::kDistinctColors.buttonText);
        QVERIFY2(mismatch.isEmpty(), qPrintable(QString::fromUtf8(label) + u' ' + mismatch));
    }
}

// A user who asks Qt for X11 gets it, even where the compositor scales X11 windows up.
void tst_Scale::userPlatform()
{
    e2e::Mixer mixer({.server = e2e::DisplayServer::Wayland,
                      .compositor = e2e::Compositor::Mutter,
                      .programVariables = {QStringLiteral("QT_QPA_PLATFORM=xcb")},
                      .outputScale = e2e::OutputScale{2, e2e::XwaylandScaling::Logical}});
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    QCOMPARE(mixer.session().programWindows().size(), 1);
}

QTEST_GUILESS_MAIN(tst_Scale)
#include "tst_scale.moc"
