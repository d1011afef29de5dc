// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "design.h"
#include "win32mixer.h"

#include <QTest>

#include <X11/keysym.h>

#include <algorithm>

using namespace e2e::win32;

// The Windows program's window under Wine as the X server, the window manager, the platform
// and the screen show it: place, size and frame at 96 and 192 dpi, its controls, and their
// colours before and after the first change.
class tst_Win32Frame : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void placement_data();
    void placement();
    void frame();
    void opening();
    void screen_data();
    void screen();
};

namespace {

// _MOTIF_WM_HINTS: which of its fields count, the functions and the decorations.
constexpr quint32 kMwmHintsFunctions = 1u << 0;
constexpr quint32 kMwmHintsDecorations = 1u << 1;
constexpr quint32 kMwmFunctionAll = 1u << 0;
constexpr quint32 kMwmFunctionResize = 1u << 1;
constexpr quint32 kMwmFunctionMove = 1u << 2;
constexpr quint32 kMwmFunctionMinimize = 1u << 3;
constexpr quint32 kMwmFunctionMaximize = 1u << 4;
constexpr quint32 kMwmFunctionClose = 1u << 5;
constexpr quint32 kMwmDecorAll = 1u << 0;
constexpr quint32 kMwmDecorResize = 1u << 2;
constexpr quint32 kMwmDecorTitle = 1u << 3;
constexpr quint32 kMwmDecorMenu = 1u << 4;
constexpr quint32 kMwmDecorMinimize = 1u << 5;
constexpr quint32 kMwmDecorMaximize = 1u << 6;
// WM_NORMAL_HINTS: flags, then x, y, width, height, min width, min height, max width, max height.
constexpr quint32 kMinSizeHint = 1u << 4;
constexpr quint32 kMaxSizeHint = 1u << 5;

QString ClassOf(ControlKind kind)
{
    switch (kind) {
    case ControlKind::TextBox:
        return QStringLiteral("Edit");
    case ControlKind::PushButton:
        return QStringLiteral("Button");
    case ControlKind::HScrollBar:
        return QStringLiteral("ScrollBar");
    case ControlKind::Label:
        return QStringLiteral("Static");
    }
    return {};
}

QString NameOf(const ControlDesign &design)
{
    return QString::fromLatin1(design.name.data(), qsizetype(design.name.size()));
}

QColor ToQColor(ColorValue color)
{
    return QColor(int(color & 0xFF), int(color >> 8 & 0xFF), int(color >> 16 & 0xFF));
}

// Text in one colour on a background: each channel of each pixel lies between the two, some
// pixel has the text's colour in full, and the last column and row show only the background,
// so the text is not cut off.
QString CaptionMismatch(const QImage &label, QColor text, QColor background)
{
    if (label.isNull())
        return QStringLiteral("no picture");
    const auto between = [](int pixel, int a, int b) { return std::min(a, b) <= pixel && pixel <= std::max(a, b); };
    bool fullyCovered = false;
    for (int y = 0; y < label.height(); ++y) {
        for (int x = 0; x < label.width(); ++x) {
            const QColor pixel = label.pixelColor(x, y);
            if (!between(pixel.red(), text.red(), background.red())
                || !between(pixel.green(), text.green(), background.green())
                || !between(pixel.blue(), text.blue(), background.blue()))
                return QStringLiteral("%1 at %2,%3").arg(pixel.name()).arg(x).arg(y);
            fullyCovered = fullyCovered || pixel == text;
            const bool edge = x == label.width() - 1 || y == label.height() - 1;
            if (edge && pixel != background)
                return QStringLiteral("text reaches the edge at %1,%2").arg(x).arg(y);
        }
    }
    return fullyCovered ? QString() : QStringLiteral("no pixel in the full text colour %1").arg(text.name());
}

} // namespace

void tst_Win32Frame::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void tst_Win32Frame::placement_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QRect>("clientArea");
    QTest::newRow("96 dpi") << 96 << QRect(163, 210, 514, 121);
    QTest::newRow("192 dpi: twice the size") << 192 << QRect(326, 420, 1028, 242);
}

void tst_Win32Frame::placement()
{
    QFETCH(int, dpi);
    QFETCH(QRect, clientArea);
    e2e::Win32Mixer mixer(dpi);
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    e2e::Session &session = mixer.session();

    QCOMPARE(session.clientArea(), clientArea);
    const std::optional<e2e::Win32Window> window = mixer.window();
    QVERIFY(window);
    // Where the platform has it: clicks land where the screen shows the controls.
    QCOMPARE(window->clientArea, clientArea);

    // Every control where the design puts it, of the platform's own class for its kind.
    QCOMPARE(window->controls.size(), qsizetype(kMixerDesign.controls.size()));
    for (const ControlDesign &design : kMixerDesign.controls) {
        const e2e::Win32Control control = mixer.control(design.name);
        QVERIFY2(control.id != 0, qPrintable(NameOf(design)));
        QCOMPARE(control.className, ClassOf(design.kind));
        QCOMPARE(control.place, mixer.place(design.name));
    }

    // The size hints tell the window manager that the size is fixed.
    const QList<quint32> hints = session.property32(session.programWindow(), "WM_NORMAL_HINTS");
    QVERIFY(hints.size() >= 9);
    QCOMPARE(hints[0] & (kMinSizeHint | kMaxSizeHint), kMinSizeHint | kMaxSizeHint);
    QCOMPARE(QSize(int(hints[5]), int(hints[6])), clientArea.size());
    QCOMPARE(QSize(int(hints[7]), int(hints[8])), clientArea.size());

    // A user who drags the frame's corner outwards does not resize it; a later drag on the
    // title bar moves it, so the window manager has dealt with the corner by then.
    const QList<quint32> frame = session.property32(session.programWindow(), "_NET_FRAME_EXTENTS");
    QCOMPARE(frame.size(), 4); // left, right, top, bottom
    const QPoint corner = clientArea.bottomRight() + QPoint(int(frame[1]) / 2 + 1, int(frame[3]) / 2 + 1);
    session.drag(corner, corner + QPoint(100, 60));
    const QPoint title(clientArea.center().x(), clientArea.top() - int(frame[2]) / 2);
    session.drag(title, title + QPoint(40, 20));
    QTRY_VERIFY(session.clientArea().topLeft() != clientArea.topLeft());
    QCOMPARE(session.clientArea().size(), clientArea.size());
}

void tst_Win32Frame::frame()
{
    e2e::Win32Mixer mixer;
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    e2e::Session &session = mixer.session();
    const xcb_window_t window = session.programWindow();

    QCOMPARE(QString::fromUtf8(session.property(window, "_NET_WM_NAME")), QStringLiteral("Color Configure"));

    // The platform's styles: a fixed dialog frame with a caption and a system menu.
    const std::optional<e2e::Win32Window> win32 = mixer.window();
    QVERIFY(win32);
    QCOMPARE(win32->style & (WS_CAPTION | WS_SYSMENU), quint32(WS_CAPTION | WS_SYSMENU));
    QCOMPARE(win32->style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0u);
    // No taskbar button: the window is owned by one that is never shown, and is no tool window,
    // which would get a small caption.
    QCOMPARE(win32->ownerVisible, 0);
    QCOMPARE(win32->extendedStyle & (WS_EX_TOOLWINDOW | WS_EX_APPWINDOW), 0u);
    QVERIFY(session.property32(window, "_NET_WM_STATE").contains(session.atom("_NET_WM_STATE_SKIP_TASKBAR")));

    // The frame hints Wine made of those styles, which the window manager goes by (Motif's
    // _MOTIF_WM_HINTS: flags, functions, decorations); openbox offers minimizing a dialog
    // whatever the hints say, so what it offers shows only close, and no maximize or resize.
    const QList<quint32> motif = session.property32(window, "_MOTIF_WM_HINTS");
    QVERIFY(motif.size() >= 3);
    QCOMPARE(motif[0] & (kMwmHintsFunctions | kMwmHintsDecorations), kMwmHintsFunctions | kMwmHintsDecorations);
    QCOMPARE(motif[1] & (kMwmFunctionAll | kMwmFunctionResize | kMwmFunctionMinimize | kMwmFunctionMaximize), 0u);
    QCOMPARE(motif[1] & (kMwmFunctionMove | kMwmFunctionClose), kMwmFunctionMove | kMwmFunctionClose);
    QCOMPARE(motif[2] & (kMwmDecorAll | kMwmDecorResize | kMwmDecorMinimize | kMwmDecorMaximize), 0u);
    QCOMPARE(motif[2] & (kMwmDecorTitle | kMwmDecorMenu), kMwmDecorTitle | kMwmDecorMenu);
    QStringList actions;
    for (quint32 action : session.property32(window, "_NET_WM_ALLOWED_ACTIONS"))
        actions.append(session.atomName(action));
    QVERIFY2(actions.contains(QStringLiteral("_NET_WM_ACTION_CLOSE")), qPrintable(actions.join(u' ')));
    for (const char *absent : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"})
        QVERIFY2(!actions.contains(QLatin1StringView(absent)), qPrintable(actions.join(u' ')));

    // No icon of the window's own or of its class; Wine hands the window manager its default
    // one all the same, so the X properties do not tell.
    QCOMPARE(win32->icons, 0);
}

// Until the first notification the captions read 0 and the swatch has system colour 8, as
// Wine gives it; the focus is on HScroll1.
void tst_Win32Frame::opening()
{
    e2e::Win32Mixer mixer;
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    QCOMPARE(mixer.focused(), QStringLiteral("HScroll1"));
    QVERIFY2(mixer.reads(0, 0, 0), qPrintable(mixer.failure()));
    QVERIFY2(mixer.swatchShows(mixer.systemColor(COLOR_WINDOWTEXT)), qPrintable(mixer.failure()));
    QCOMPARE(mixer.control("txtColor").textLength, 0);
    QCOMPARE(mixer.control("cmdExit").text, QStringLiteral("E&xit"));
}

void tst_Win32Frame::screen_data()
{
    QTest::addColumn<int>("dpi");
    QTest::newRow("96 dpi") << 96;
    QTest::newRow("192 dpi") << 192;
}

// After the keys that give the widest captions: the window's black wherever no control is,
// each caption in its colour on system colour 18, and the swatch white.
void tst_Win32Frame::screen()
{
    QFETCH(int, dpi);
    e2e::Win32Mixer mixer(dpi);
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    e2e::Session &session = mixer.session();
    for (int bar = 0; bar < 3; ++bar) {
        session.tapKey(XK_End);
        session.tapKey(XK_Tab);
    }
    QVERIFY2(mixer.shows(255, 255, 255), qPrintable(mixer.failure()));

    const QRect client = session.clientArea();
    const QImage window = session.grab(client);
    QVERIFY(!window.isNull());
    QList<QRect> controls;
    for (const ControlDesign &design : kMixerDesign.controls)
        controls.append(mixer.place(design.name));
    const QColor background = ToQColor(kMixerDesign.background);
    for (int y = 0; y < window.height(); ++y) {
        for (int x = 0; x < window.width(); ++x) {
            const QPoint at = client.topLeft() + QPoint(x, y);
            const bool onControl =
                std::ranges::any_of(controls, [at](const QRect &place) { return place.contains(at); });
            if (!onControl && window.pixelColor(x, y) != background)
                QFAIL(qPrintable(QStringLiteral("%1 at %2,%3").arg(window.pixelColor(x, y).name()).arg(x).arg(y)));
        }
    }

    for (const ControlDesign &design : kMixerDesign.controls) {
        if (design.kind != ControlKind::Label)
            continue;
        const QString mismatch = CaptionMismatch(session.grab(mixer.place(design.name)), ToQColor(*design.foreground),
                                                 mixer.systemColor(SystemColorIndex(*design.background)));
        QVERIFY2(mismatch.isEmpty(), qPrintable(NameOf(design) + u' ' + mismatch));
    }
}

QTEST_GUILESS_MAIN(tst_Win32Frame)
#include "tst_win32frame.moc"
