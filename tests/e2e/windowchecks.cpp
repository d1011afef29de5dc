// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "windowchecks.h"

namespace e2e {

namespace {

// WM_NORMAL_HINTS: flags, then x, y, width, height, min width, min height, max width, max height.
constexpr quint32 kMinSizeHint = 1u << 4;
constexpr quint32 kMaxSizeHint = 1u << 5;

} // namespace

void AddPlacementRows()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QRect>("clientArea");
    QTest::newRow("96 dpi") << 96 << kClientAreaAt96Dpi;
    QTest::newRow("192 dpi: twice the size") << 192 << QRect(326, 420, 1028, 242);
}

void VerifySizeHints(Session &session, QRect clientArea)
{
    const QList<quint32> hints = session.property32(session.programWindow(), "WM_NORMAL_HINTS");
    QCOMPARE_GE(hints.size(), 9);
    QCOMPARE(hints[0] & (kMinSizeHint | kMaxSizeHint), kMinSizeHint | kMaxSizeHint);
    QCOMPARE(QSize(int(hints[5]), int(hints[6])), clientArea.size());
    QCOMPARE(QSize(int(hints[7]), int(hints[8])), clientArea.size());
}

void VerifyFixedSize(Session &session, QRect clientArea)
{
    VerifySizeHints(session, clientArea);
    if (QTest::currentTestFailed())
        return;

    // A user who drags the frame's corner outwards does not resize it, once the window manager
    // has taken the drag (it holds the pointer). The window manager deals with drags in turn:
    // once a later drag on the title bar has moved the window, it has dealt with the corner.
    // KWin 6 lets the first drag on the title bar so soon after go by; a user drags again.
    const QList<quint32> frame = session.property32(session.programWindow(), "_NET_FRAME_EXTENTS");
    QCOMPARE(frame.size(), 4); // left, right, top, bottom
    const QPoint corner = clientArea.bottomRight() + QPoint(int(frame[1]) / 2 + 1, int(frame[3]) / 2 + 1);
    QVERIFY2(session.drag(corner, corner + QPoint(100, 60)),
             qPrintable(QStringLiteral("the window manager did not take the drag on the frame's corner at %1,%2")
                            .arg(corner.x())
                            .arg(corner.y())));
    const QPoint title(clientArea.center().x(), clientArea.top() - int(frame[2]) / 2);
    const int drags = session.dragUntil(title, title + QPoint(40, 20),
                                        [&] { return session.clientArea().topLeft() != clientArea.topLeft(); });
    QVERIFY2(drags > 0, qPrintable(QStringLiteral("%1 drags on the title bar did not move the window").arg(-drags)));
    QCOMPARE(session.clientArea().size(), clientArea.size());
}

void AddScaleRows()
{
    QTest::addColumn<int>("dpi");
    QTest::newRow("96 dpi") << 96;
    // Xft.dpi as the desktops' settings daemons set it: 125 % and 150 % in Plasma (its fonts'
    // DPI), GNOME's Large Text (a text scaling factor of 1.25) at 100 % and at 200 %.
    QTest::newRow("120 dpi: 125 %, or Large Text") << 120;
    QTest::newRow("144 dpi: 150 %") << 144;
    QTest::newRow("192 dpi") << 192;
    QTest::newRow("240 dpi: Large Text at 200 %") << 240;
}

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

} // namespace e2e
