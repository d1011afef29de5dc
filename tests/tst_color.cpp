#include "color.h"

#include <QTest>

#include <limits>

class tst_Color : public QObject
{
    Q_OBJECT

private slots:
    void mixAndCaptions_data();
    void mixAndCaptions();
    void outOfRangeIsClamped_data();
    void outOfRangeIsClamped();
    void systemColorReference();
};

void tst_Color::mixAndCaptions_data()
{
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");
    QTest::addColumn<uint>("color");
    QTest::addColumn<QString>("redCaption");
    QTest::addColumn<QString>("greenCaption");
    QTest::addColumn<QString>("blueCaption");

    // One case to a row; clang-format would break between the captions.
    // clang-format off
    QTest::newRow("black, the opening captions") << 0 << 0 << 0 << 0x00000000u << "Red: 0" << "Green: 0" << "Blue: 0";
    QTest::newRow("white") << 255 << 255 << 255 << 0x00FFFFFFu << "Red: 255" << "Green: 255" << "Blue: 255";
    QTest::newRow("pure red sits in the low byte") << 255 << 0 << 0 << 0x000000FFu << "Red: 255" << "Green: 0"
                                                   << "Blue: 0";
    QTest::newRow("pure green") << 0 << 255 << 0 << 0x0000FF00u << "Red: 0" << "Green: 255" << "Blue: 0";
    QTest::newRow("pure blue sits in the third byte") << 0 << 0 << 255 << 0x00FF0000u << "Red: 0" << "Green: 0"
                                                      << "Blue: 255";
    QTest::newRow("1, 2, 3 is 197121") << 1 << 2 << 3 << 197121u << "Red: 1" << "Green: 2" << "Blue: 3";
    QTest::newRow("single digits have no padding") << 7 << 8 << 9 << 0x00090807u << "Red: 7" << "Green: 8"
                                                   << "Blue: 9";
    QTest::newRow("green dragged to 128") << 10 << 128 << 200 << 0x00C8800Au << "Red: 10" << "Green: 128"
                                          << "Blue: 200";
    QTest::newRow("one below the top of each channel") << 254 << 254 << 254 << 0x00FEFEFEu << "Red: 254"
                                                       << "Green: 254" << "Blue: 254";
    // clang-format on
}

void tst_Color::mixAndCaptions()
{
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);
    QFETCH(uint, color);
    QFETCH(QString, redCaption);
    QFETCH(QString, greenCaption);
    QFETCH(QString, blueCaption);
    const auto r = ChannelValue(red), g = ChannelValue(green), b = ChannelValue(blue);

    QCOMPARE(MixColor(r, g, b), ColorValue(color));
    QVERIFY(!IsSystemColor(MixColor(r, g, b)));
    QCOMPARE(QString::fromStdString(ChannelCaption(kRedPrefix, r)), redCaption);
    QCOMPARE(QString::fromStdString(ChannelCaption(kGreenPrefix, g)), greenCaption);
    QCOMPARE(QString::fromStdString(ChannelCaption(kBluePrefix, b)), blueCaption);
}

// Values outside 0..255 never come from the bars; they are clamped, so no channel can spill
// into its neighbour or turn a plain colour into a system-colour reference.
void tst_Color::outOfRangeIsClamped_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("clamped");

    QTest::newRow("just below the range") << -1 << 0;
    QTest::newRow("most negative") << int(std::numeric_limits<ChannelValue>::min()) << 0;
    QTest::newRow("just above the range") << 256 << 255;
    QTest::newRow("most positive") << int(std::numeric_limits<ChannelValue>::max()) << 255;
}

void tst_Color::outOfRangeIsClamped()
{
    QFETCH(int, value);
    QFETCH(int, clamped);
    const auto v = ChannelValue(value);
    const auto c = ColorValue(clamped);

    QCOMPARE(MixColor(v, 0, 0), c);
    QCOMPARE(MixColor(0, v, 0), c << 8);
    QCOMPARE(MixColor(0, 0, v), c << 16);
    QCOMPARE(QString::fromStdString(ChannelCaption(kGreenPrefix, v)), QStringLiteral("Green: %1").arg(clamped));
}

void tst_Color::systemColorReference()
{
    QVERIFY(IsSystemColor(0x80000008u));
    QCOMPARE(SystemColorIndex(0x80000008u), 8);
    QCOMPARE(SystemColorIndex(0x80000012u), 18);
    QVERIFY(!IsSystemColor(0x00FFFFFFu));
}

QTEST_APPLESS_MAIN(tst_Color)
#include "tst_color.moc"
