// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "inputrows.h"
#include "mixer.h"
#include "session.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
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
    void writesNothing();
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
    e2e::Mixer mixer({.server = wayland ? e2e::DisplayServer::Wayland : e2e::DisplayServer::X11});
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    e2e::Session &session = mixer.session();
    if (holding) {
        session.moveMouse(mixer.place("HScroll1").center());
        session.pressButton();
    }

    QVERIFY2(session.stopDisplayServer(), qPrintable(session.failure()));

    QVERIFY2(session.waitForProgramEnd(), qPrintable(session.failure()));
    QProcess &program = session.program();
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE_NE(program.exitCode(), 0);
    const QByteArray errors = program.readAllStandardError();
    QVERIFY2(errors.endsWith('\n') && errors.count('\n') == 1, errors.constData());
    QVERIFY2(errors.contains("display"), errors.constData());
    QVERIFY(program.readAllStandardOutput().isEmpty());
}

namespace {

// The calls that write, create, rename or remove a file, or offer a socket; strace -z shows only
// those that succeeded.
constexpr char kWritingCalls[] = "trace=open,openat,openat2,creat,truncate,mkdir,mkdirat,mknod,mknodat,"
                                 "unlink,unlinkat,rmdir,rename,renameat,renameat2,link,linkat,symlink,"
                                 "symlinkat,bind,listen";

bool WritesOrServes(const QByteArray &call)
{
    static const QRegularExpression opens(QStringLiteral(R"(^\d+ +(open|openat|openat2|creat)\()"));
    static const QRegularExpression forWriting(QStringLiteral(R"(O_WRONLY|O_RDWR|O_CREAT|O_TRUNC|O_APPEND|O_TMPFILE)"));
    static const QRegularExpression other(QStringLiteral(R"(^\d+ +[a-z0-9]+\()"));
    const QString line = QString::fromLocal8Bit(call);
    if (opens.match(line).hasMatch())
        return forWriting.match(line).hasMatch();
    return other.match(line).hasMatch();
}

// The screen in the rectangle, once it has settled, with one part of it blanked out.
QImage GrabAround(e2e::Session &session, const QRect &screenRect, const QRect &left)
{
    QImage image = session.settledGrab(screenRect);
    if (!image.isNull())
        QPainter(&image).fillRect(left.translated(-screenRect.topLeft()), Qt::magenta);
    return image;
}

// What a person does in a short while at the window, through every kind of control.
void Use(e2e::Mixer &mixer)
{
    e2e::Session &session = mixer.session();
    session.click(mixer.partOf("HScroll1", QStyle::SC_ScrollBarAddLine));
    QPoint thumb = mixer.partOf("HScroll2", QStyle::SC_ScrollBarSlider);
    session.moveMouse(thumb);
    session.pressButton();
    for (int step = 0; step < 10; ++step)
        session.moveMouse(thumb += QPoint(10, 0));
    session.releaseButton();
    session.moveMouse(mixer.place("HScroll3").center());
    session.click(mixer.place("HScroll3").center(), 5); // a wheel turn
    session.tapKey(XK_End);
    QVERIFY(session.offerClipboard("pasted"));
    session.click(mixer.place("txtColor").center());
    QTRY_COMPARE_WITH_TIMEOUT(mixer.focusedControl(), QStringLiteral("txtColor"), e2e::kPatienceMs);
    for (quint32 key : {XK_a, XK_b, XK_c})
        session.tapKey(key);
    session.tapKey(XK_v, {XK_Control_L});
    session.tapKey(XK_Tab);
    session.tapKey(XK_Tab);
    session.tapKey(XK_Right);
    QTRY_COMPARE_WITH_TIMEOUT(mixer.reader().text(mixer.control("txtColor")), QStringLiteral("abcpasted"),
                              e2e::kPatienceMs);
}

} // namespace

// A mebibyte on one line, pasted into the swatch: the swatch keeps it all and nothing else in
// the window changes; the bars still mix, and the window follows them; the text is edited as
// any other and still read back whole.
void tst_Robustness::hugePaste()
{
    e2e::Mixer mixer;
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    e2e::Session &session = mixer.session();
    const QByteArray text = e2e::MebibyteLine();
    QVERIFY2(session.offerClipboard(text), qPrintable(session.failure()));
    const QRect window = session.clientArea();
    const QRect swatch = mixer.place("txtColor");
    const QRect bar = mixer.place("HScroll1");
    const e2e::Accessible textBox = mixer.control("txtColor");
    const QImage focusedBar = session.settledGrab(bar);
    QVERIFY2(!focusedBar.isNull(), qPrintable(session.failure()));

    session.click(swatch.center());
    QTRY_COMPARE_WITH_TIMEOUT(mixer.focusedControl(), QStringLiteral("txtColor"), e2e::kPatienceMs);
    // The picture around the swatch is taken once HScroll1 has drawn itself without the focus.
    QVERIFY2(QTest::qWaitFor([&] { return session.grab(bar) != focusedBar; }, e2e::kPatienceMs),
             "HScroll1 still shows the focus it had");
    const QImage around = GrabAround(session, window, swatch);
    QVERIFY2(!around.isNull(), qPrintable(session.failure()));
    session.tapKey(XK_v, {XK_Control_L});
    QTRY_COMPARE_WITH_TIMEOUT(mixer.reader().characterCount(textBox), int(text.size()), e2e::kPatienceMs);
    QVERIFY2(mixer.reads(0, 0, 0), qPrintable(mixer.failure()));
    QCOMPARE(GrabAround(session, window, swatch), around);

    // The swatch draws only the part of its text that shows: the bars still mix, and the
    // window follows them (the benchmark times the keys).
    session.click(mixer.partOf("HScroll1", QStyle::SC_ScrollBarAddPage));
    QVERIFY2(mixer.reads(5, 0, 0), qPrintable(mixer.failure()));
    QVERIFY2(mixer.swatchBackgroundShows(QColor(5, 0, 0)), qPrintable(mixer.failure()));
    QCOMPARE(mixer.reader().characterCount(textBox), int(text.size()));

    // Edits at both ends, a selection by keys and an undo leave the rest of the text as it was,
    // the pasted mebibyte read back whole.
    session.click(swatch.center());
    QTRY_VERIFY_WITH_TIMEOUT(mixer.reader().focused(mixer.window()) == textBox, e2e::kPatienceMs);
    for (const quint32 key : {XK_End, XK_a, XK_b, XK_Home, XK_z})
        session.tapKey(key);
    session.tapKey(XK_z, {XK_Control_L});
    session.tapKey(XK_End, {XK_Shift_L});
    session.tapKey(XK_Right);
    QVERIFY2(session.waitForInputHandled(), qPrintable(session.failure()));
    QCOMPARE(mixer.reader().text(textBox).toUtf8(), text + "ab");
    QVERIFY2(mixer.reads(5, 0, 0), qPrintable(mixer.failure()));
}

// Under strace from its first instruction to its exit, the program opens no file for writing,
// creates, renames or removes none, and serves no socket.
void tst_Robustness::writesNothing()
{
    QTemporaryDir traceDir;
    QVERIFY(traceDir.isValid());
    const QString trace = traceDir.filePath(QStringLiteral("trace"));
    // -D keeps the program's own process id, so that its window and accessible are found by it.
    e2e::Mixer mixer({.tracer = {QStringLiteral("strace"), QStringLiteral("-D"), QStringLiteral("-f"),
                                 QStringLiteral("-q"), QStringLiteral("-z"), QStringLiteral("-o"), trace,
                                 QStringLiteral("-e"), QString::fromLatin1(kWritingCalls)}});
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    Use(mixer);
    if (QTest::currentTestFailed())
        return;
    e2e::Session &session = mixer.session();
    // strace pads the process id to a column's width.
    const QRegularExpression ended(
        QStringLiteral(R"(^%1 +\+\+\+ exited with 0 \+\+\+$)").arg(session.program().processId()),
        QRegularExpression::MultilineOption);
    session.tapKey(XK_x, {XK_Alt_L});
    QVERIFY2(session.waitForProgramEnd(), qPrintable(session.failure()));
    QCOMPARE(session.program().exitCode(), 0);

    QByteArray calls;
    const bool traced = QTest::qWaitFor(
        [&] {
            QFile log(trace);
            calls = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
            return ended.match(QString::fromLocal8Bit(calls)).hasMatch();
        },
        e2e::kPatienceMs);
    QVERIFY2(traced, qPrintable(QStringLiteral("the trace does not show the program's exit; it ends:\n")
                                + QString::fromLocal8Bit(calls.right(300))));
    QStringList writing;
    for (const QByteArray &call : calls.split('\n')) {
        if (WritesOrServes(call))
            writing << QString::fromLocal8Bit(call);
    }
    QVERIFY2(writing.isEmpty(), qPrintable(writing.join(u'\n')));
}

QTEST_GUILESS_MAIN(tst_Robustness)
#include "tst_robustness.moc"
