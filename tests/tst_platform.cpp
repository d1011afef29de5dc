// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "platform.h"

#include <QTest>

#include <vector>

using Sizes = std::vector<OutputSize>;
Q_DECLARE_METATYPE(Sizes)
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

QTEST_APPLESS_MAIN(tst_Platform)
#include "tst_platform.moc"
