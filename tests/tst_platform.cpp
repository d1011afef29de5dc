// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "platform.h"

#include <QTest>

#include <vector>

using Sizes = std::vector<OutputSize>;
Q_DECLARE_METATYPE(Sizes)
using Outputs = std::vector<WaylandOutput>;
Q_DECLARE_METATYPE(XScreen)
Q_DECLARE_METATYPE(Outputs)
Q_DECLARE_METATYPE(Platform)

namespace QTest {
template <>
char *toString(const Platform &platform)
{
    return qstrdup(platform == Platform::X11 ? "X11" : "Wayland");
}
} // namespace QTest

// The platform the window takes on a Wayland desktop, from the outputs' sizes as Xwayland's
// RandR and the compositor's wl_output modes tell them, for what each desktop does with X11
// programs at each scale (headless at 2560 x 1440 but where said).
class tst_Platform : public QObject
{
    Q_OBJECT

private slots:
    void choice_data();
    void choice();
    void scaleFactors_data();
    void scaleFactors();
};

void tst_Platform::choice_data()
{
    QTest::addColumn<Sizes>("xOutputs");
    QTest::addColumn<Sizes>("waylandModes");
    QTest::addColumn<Platform>("platform");
    const Sizes screen = {{2560, 1440}};
    // At 100 %, and at any scale where X11 programs get the screen's pixels and scale themselves
    // (mutter without fractional scaling, KWin's "apply scaling themselves").
    QTest::newRow("X11 programs given the screen's pixels") << screen << screen << Platform::X11;
    // mutter with scale-monitor-framebuffer, KWin's "scaled by the system": logical pixels.
    QTest::newRow("200 %, X11 windows scaled up") << Sizes{{1280, 720}} << screen << Platform::Wayland;
    QTest::newRow("125 %, X11 windows scaled up") << Sizes{{2048, 1152}} << screen << Platform::Wayland;
    // mutter rounds the logical size: 2560 / 1.5 = 1706.7 comes out as 1712 x 963.
    QTest::newRow("150 %, X11 windows scaled up, rounded") << Sizes{{1712, 963}} << screen << Platform::Wayland;
    // mutter 48's xwayland-native-scaling: twice the logical size, which mutter scales down.
    QTest::newRow("150 %, X11 windows at the next whole scale, scaled down")
        << Sizes{{3424, 1926}} << screen << Platform::X11;
    // A rounding of a pixel or two on a side is no scaling.
    QTest::newRow("a pixel short on each side") << Sizes{{2558, 1438}} << screen << Platform::X11;
    QTest::newRow("three pixels short on each side") << Sizes{{2557, 1437}} << screen << Platform::Wayland;
    // A turned output: the X server tells it upright, the mode as the panel's own.
    QTest::newRow("a turned output, given its pixels") << Sizes{{1440, 2560}} << screen << Platform::X11;
    QTest::newRow("a turned output, scaled up") << Sizes{{720, 1280}} << screen << Platform::Wayland;
    // A laptop at 200 % beside a monitor at 100 %, told in either order by either side.
    const Sizes laptopAndMonitor = {{2560, 1600}, {1920, 1080}};
    QTest::newRow("two outputs, both given their pixels")
        << Sizes{{1920, 1080}, {2560, 1600}} << laptopAndMonitor << Platform::X11;
    QTest::newRow("two outputs, the laptop's scaled up")
        << Sizes{{1280, 800}, {1920, 1080}} << laptopAndMonitor << Platform::Wayland;
    QTest::newRow("two outputs, the laptop's scaled up, told the other way round")
        << Sizes{{1920, 1080}, {1280, 800}} << Sizes{{1920, 1080}, {2560, 1600}} << Platform::Wayland;
    // Nothing to compare, or lists that do not pair up: nothing says the compositor scales.
    QTest::newRow("no Wayland outputs") << Sizes{{1280, 720}} << Sizes{} << Platform::X11;
    QTest::newRow("no X outputs") << Sizes{} << screen << Platform::X11;
    QTest::newRow("an output more on Wayland") << Sizes{{1280, 720}} << laptopAndMonitor << Platform::X11;
    QTest::newRow("an output more on X11") << Sizes{{1280, 800}, {1920, 1080}} << screen << Platform::X11;
    // An output whose current mode the compositor has not told.
    QTest::newRow("a Wayland output without a mode") << screen << Sizes{{0, 0}} << Platform::X11;
}

void tst_Platform::choice()
{
    QFETCH(Sizes, xOutputs);
    QFETCH(Sizes, waylandModes);
    QFETCH(Platform, platform);
    QCOMPARE(ChoosePlatform(xOutputs, waylandModes), platform);
}

// The scale Qt is given for each X11 screen beside a compositor, from what Xwayland's RandR and
// the compositor's wl_outputs tell of a laptop of 2560 x 1600 and a monitor of 1920 x 1080, laid
// out as GNOME's display settings lay them out with whole-number scaling.
void tst_Platform::scaleFactors_data()
{
    QTest::addColumn<XScreen>("xScreen");
    QTest::addColumn<Outputs>("waylandOutputs");
    QTest::addColumn<QString>("factors");
    const XOutput monitor{.name = "XWAYLAND0", .x = 0, .y = 0, .size = {1920, 1080}, .primary = false};
    const XOutput laptop{.name = "XWAYLAND1", .x = 1920, .y = 0, .size = {2560, 1600}, .primary = true};
    const WaylandOutput monitorAt1{.x = 0, .y = 0, .mode = {1920, 1080}, .scale = 1};
    const WaylandOutput laptopAt2{.x = 1920, .y = 0, .mode = {2560, 1600}, .scale = 2};
    QTest::newRow("the primary at 200 %, the other at 100 %")
        << XScreen{{monitor, laptop}, 192} << Outputs{monitorAt1, laptopAt2}
        << QStringLiteral("XWAYLAND0=1;XWAYLAND1=2");
    // Each side tells its outputs in an order of its own; they pair up by place.
    QTest::newRow("told in other orders") << XScreen{{laptop, monitor}, 192} << Outputs{monitorAt1, laptopAt2}
                                          << QStringLiteral("XWAYLAND0=1;XWAYLAND1=2");
    XOutput primaryMonitor = monitor;
    primaryMonitor.primary = true;
    XOutput otherLaptop = laptop;
    otherLaptop.primary = false;
    QTest::newRow("the primary at 100 %, the other at 200 %")
        << XScreen{{primaryMonitor, otherLaptop}, 96} << Outputs{monitorAt1, laptopAt2}
        << QStringLiteral("XWAYLAND0=1;XWAYLAND1=2");
    // Without a primary output Qt takes the first the server tells as primary; Xft.dpi is that
    // one's, here the laptop's further right.
    QTest::newRow("no primary output, Xft.dpi the first told's")
        << XScreen{{otherLaptop, monitor}, 192} << Outputs{monitorAt1, laptopAt2}
        << QStringLiteral("XWAYLAND0=1;XWAYLAND1=2");
    QTest::newRow("no primary output, Xft.dpi another's than the first told's")
        << XScreen{{otherLaptop, monitor}, 96} << Outputs{monitorAt1, laptopAt2} << QString();
    QTest::newRow("no Xft.dpi, the primary at 100 %")
        << XScreen{{primaryMonitor, otherLaptop}, 0} << Outputs{monitorAt1, laptopAt2}
        << QStringLiteral("XWAYLAND0=1;XWAYLAND1=2");
    // A compositor that lays out in logical pixels gives X11 programs that layout times the
    // largest scale, and scales their windows down itself on the others, even where Xwayland
    // tells each output in its own pixels (mutter 48): Xft.dpi alone speaks.
    WaylandOutput laptopLeft = laptopAt2;
    laptopLeft.x = 0;
    WaylandOutput monitorRight = monitorAt1;
    monitorRight.x = 1280;
    XOutput laptopAtLeft = laptop;
    laptopAtLeft.x = 0;
    XOutput monitorAtRight = monitor;
    monitorAtRight.x = 2560;
    QTest::newRow("places in logical pixels on the compositor's side")
        << XScreen{{laptopAtLeft, monitorAtRight}, 192} << Outputs{laptopLeft, monitorRight} << QString();
    // Xft.dpi alone, as before, where there is nothing to add or it does not speak of the
    // primary output's whole scale.
    WaylandOutput monitorAt2 = monitorAt1;
    monitorAt2.scale = 2;
    QTest::newRow("one scale for both") << XScreen{{monitor, laptop}, 192} << Outputs{monitorAt2, laptopAt2}
                                        << QString();
    QTest::newRow("one output") << XScreen{{laptop}, 192} << Outputs{laptopAt2} << QString();
    QTest::newRow("larger text at 100 %")
        << XScreen{{primaryMonitor, otherLaptop}, 120} << Outputs{monitorAt1, laptopAt2} << QString();
    QTest::newRow("125 %, told as a whole scale of 2")
        << XScreen{{monitor, laptop}, 120} << Outputs{monitorAt1, laptopAt2} << QString();
    // Outputs that do not pair up: a scaled X11 output, an output more on a side, an output
    // without a name (no RandR 1.5).
    XOutput scaledLaptop = laptop;
    scaledLaptop.size = {1280, 800};
    QTest::newRow("the laptop's X11 pixels scaled")
        << XScreen{{monitor, scaledLaptop}, 192} << Outputs{monitorAt1, laptopAt2} << QString();
    QTest::newRow("an output more on Wayland")
        << XScreen{{monitor, laptop}, 192} << Outputs{monitorAt1, laptopAt2, monitorAt1} << QString();
    XOutput unnamed = laptop;
    unnamed.name.clear();
    QTest::newRow("an output without a name")
        << XScreen{{monitor, unnamed}, 192} << Outputs{monitorAt1, laptopAt2} << QString();
    WaylandOutput noScale = laptopAt2;
    noScale.scale = 0;
    QTest::newRow("a scale of 0") << XScreen{{monitor, laptop}, 192} << Outputs{monitorAt1, noScale} << QString();
}

void tst_Platform::scaleFactors()
{
    QFETCH(XScreen, xScreen);
    QFETCH(Outputs, waylandOutputs);
    QFETCH(QString, factors);
    QCOMPARE(QString::fromStdString(ScreenScaleFactors(xScreen, waylandOutputs)), factors);
}

QTEST_APPLESS_MAIN(tst_Platform)
#include "tst_platform.moc"
