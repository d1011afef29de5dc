#include "atspi.h"
#include "mixer.h"
#include "session.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QTest>

#include <X11/keysym.h>

// The program when its surroundings fail it.
class tst_Robustness : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void displayGoesAway_data();
    void displayGoesAway();
    void hugePaste();
};

void tst_Robustness::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void tst_Robustness::displayGoesAway_data()
{
    QTest::addColumn<bool>("wayland");
    QTest::addColumn<bool>("holding");
    QTest::newRow("X server, window idle") << false << false;
    // The pointer is grabbed and the bar's repeat timer runs when the server goes.
    QTest::newRow("X server, button held on a bar") << false << true;
    QTest::newRow("Wayland compositor, window idle") << true << false;
}

// The program leaves by itself, with a failure status and one line, neither hanging on the
// dead connection nor dumping core.
void tst_Robustness::displayGoesAway()
{
    QFETCH(bool, wayland);
    QFETCH(bool, holding);
    e2e::Session session({.server = wayland ? e2e::DisplayServer::Wayland : e2e::DisplayServer::X11});
    QVERIFY2(session.start(), qPrintable(session.failure()));
    QVERIFY2(session.startProgram(), qPrintable(session.failure()));
    // On Wayland the window is not seen from outside; the program is up once it has joined the
    // accessibility registry.
    const e2e::ScreenReader reader(session.accessibilityBus());
    QVERIFY(e2e::WaitFor([&] { return !reader.application(session.program().processId()).isNull(); }));
    if (holding) {
        // The middle of HScroll1's track.
        session.moveMouse(session.clientArea().topLeft() + QPoint(308, 16));
        session.pressButton();
    }

    session.killDisplayServer();

    QVERIFY2(session.waitForProgramEnd(2000), qPrintable(session.failure()));
    QProcess &program = session.program();
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY(program.exitCode() != 0);
    const QByteArray errors = program.readAllStandardError();
    QVERIFY2(errors.endsWith('\n') && errors.count('\n') == 1, errors.constData());
    QVERIFY2(errors.contains("display"), errors.constData());
    QVERIFY(program.readAllStandardOutput().isEmpty());
}

namespace {

constexpr qint64 kFollowsHugeTextMs = 3000;

// The screen in the rectangle with one part of it blanked out.
QImage GrabAround(const e2e::Session &session, const QRect &screenRect, const QRect &left)
{
    QImage image = session.grab(screenRect);
    QPainter(&image).fillRect(left.translated(-screenRect.topLeft()), Qt::magenta);
    return image;
}

} // namespace

// A mebibyte on one line, pasted into the swatch: the swatch keeps it all and nothing else in
// the window changes; the bars still mix, and the window follows within a second.
void tst_Robustness::hugePaste()
{
    e2e::Mixer mixer;
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    e2e::Session &session = mixer.session();
    QByteArray text;
    while (text.size() < 1 << 20)
        text += "Color Configure mixes 0123456789 ";
    text.truncate(1 << 20);
    QVERIFY2(session.offerClipboard(text), qPrintable(session.failure()));
    const QRect window = session.clientArea();
    const QRect swatch = mixer.place("txtColor");

    session.click(swatch.center());
    QTRY_VERIFY(mixer.reader().focused(mixer.window()) == mixer.control("txtColor"));
    const QImage around = GrabAround(session, window, swatch);
    session.tapKey(XK_v, {XK_Control_L});
    QTRY_COMPARE_WITH_TIMEOUT(mixer.reader().text(mixer.control("txtColor")).size(), text.size(), 20000);
    QCOMPARE(mixer.reader().text(mixer.control("txtColor")).toUtf8(), text);
    QVERIFY2(mixer.reads(0, 0, 0), qPrintable(mixer.failure()));
    QCOMPARE(GrabAround(session, window, swatch), around);

    // Every repaint of the swatch draws all of its glyphs, visible or not (Qt's raster engine
    // does not cull them), about half a second for this text on a fast machine: the bound
    // leaves a loaded machine room for the two repaints that the focus change and DoColor cause.
    QElapsedTimer sinceClick;
    sinceClick.start();
    session.click(mixer.partOf("HScroll1", QStyle::SC_ScrollBarAddPage));
    QVERIFY2(mixer.reads(5, 0, 0), qPrintable(mixer.failure()));
    // The row above the text shows the swatch's background.
    const QColor mixed(5, 0, 0);
    QVERIFY(e2e::WaitFor([&] {
        const QImage interior = mixer.swatchInterior();
        for (int x = 0; x < interior.width(); ++x) {
            if (interior.pixelColor(x, 0) != mixed)
                return false;
        }
        return !interior.isNull();
    }));
    qInfo("the window followed the bar in %lld ms", sinceClick.elapsed());
    QVERIFY(sinceClick.elapsed() < kFollowsHugeTextMs);
    QCOMPARE(mixer.reader().text(mixer.control("txtColor")).size(), text.size());
}

QTEST_GUILESS_MAIN(tst_Robustness)
#include "tst_robustness.moc"
