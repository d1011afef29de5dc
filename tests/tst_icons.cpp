// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include <QColor>
#include <QImageReader>
#include <QRegularExpression>
#include <QTest>

// The drawn icons as a desktop and Windows read them: red, green and blue light on a black
// tile, adding up where the lights overlap, in every file and at every size.
class tst_Icons : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void picture_data();
    void picture();
};

namespace {

// The image of the given size: the file itself, or the one of that size in an .ico.
QImage readImage(const QString &file, int size)
{
    QImageReader reader(file);
    for (int index = 0; index < qMax(reader.imageCount(), 1); ++index) {
        reader.jumpToImage(index);
        const QImage image = reader.read();
        if (image.width() == size)
            return image.convertToFormat(QImage::Format_ARGB32);
    }
    return {};
}

} // namespace

void tst_Icons::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void tst_Icons::picture_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("size");
    QTest::addColumn<QPointF>("point"); // in 1/48 of the icon's side
    QTest::addColumn<QColor>("colour");

    const QString theme = QStringLiteral(ICON_DIR "/%1x%1/" APP_ID ".png");
    const QString ico = QStringLiteral(ICON_DIR "/" APP_ID ".ico");
    const struct {
        const char *name;
        QString file;
        int size;
    } renditions[] = {
        {"theme 48", theme.arg(48), 48},
        {"theme 32", theme.arg(32), 32},
        {"theme 16", theme.arg(16), 16},
        {"ico 32", ico, 32},
        {"ico 16", ico, 16},
    };
    // Points that stay inside their part of the picture at 16 pixels, too.
    const struct {
        const char *name;
        QPointF point;
        QColor colour;
    } parts[] = {
        {"red light", {24, 9}, Qt::red},
        {"green light", {10, 34}, Qt::green},
        {"blue light", {38, 34}, Qt::blue},
        {"red and green make yellow", {16.5, 22.5}, Qt::yellow},
        {"red and blue make magenta", {31.5, 22.5}, Qt::magenta},
        {"green and blue make cyan", {24, 34.5}, Qt::cyan},
        {"all three make white", {24, 26}, Qt::white},
        {"tile", {40, 8}, Qt::black},
        {"outside the rounded corner", {0.5, 0.5}, Qt::transparent},
    };
    for (const auto &rendition : renditions) {
        for (const auto &part : parts)
            QTest::addRow("%s: %s", rendition.name, part.name)
                << rendition.file << rendition.size << part.point << part.colour;
    }
}

void tst_Icons::picture()
{
    QFETCH(QString, file);
    QFETCH(int, size);
    QFETCH(QPointF, point);
    QFETCH(QColor, colour);

    const QImage image = readImage(file, size);
    QCOMPARE(image.size(), QSize(size, size));
    const QPointF at = point * size / 48;
    QColor pixel = image.pixelColor(int(at.x()), int(at.y()));
    if (pixel.alpha() == 0)
        pixel = Qt::transparent;
    QCOMPARE(pixel, colour);
}

QTEST_GUILESS_MAIN(tst_Icons)
#include "tst_icons.moc"
