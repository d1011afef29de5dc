#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QVersionNumber>

// The Windows resources as mingw-w64's windres compiles them into a .res: what Windows shows
// on the program's version tab and the icon images it draws.
class tst_Resource : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void language();
    void versionString_data();
    void versionString();
    void fixedVersion_data();
    void fixedVersion();
    void translation();
    void iconImage_data();
    void iconImage();

private:
    struct Resource {
        QVariant type; // an ordinal (RT_ICON, ...) or a name
        QVariant name;
        quint16 language;
        QByteArray data;
    };
    struct VersionBlock {
        QString key;
        QByteArray value;
        QList<VersionBlock> children;
    };

    QList<Resource> resourcesOfType(int type) const;
    const VersionBlock *versionBlock(const QStringList &path) const;

    QList<Resource> resources;
    VersionBlock versionInfo;
};

namespace {

enum ResourceType { RT_ICON = 3, RT_GROUP_ICON = 14, RT_VERSION = 16 };

// Little-endian fields from a byte array; past its end it reads zeros and remembers that.
class Reader
{
public:
    explicit Reader(QByteArray bytes) : bytes(std::move(bytes)) {}

    template<typename T>
    T take()
    {
        if (position + qsizetype(sizeof(T)) > bytes.size()) {
            overrun = true;
            position = bytes.size();
            return 0;
        }
        quint64 value = 0;
        for (qsizetype byte = 0; byte < qsizetype(sizeof(T)); ++byte)
            value |= quint64(quint8(bytes.at(position++))) << (8 * byte);
        return T(value);
    }

    QByteArray take(qsizetype count)
    {
        overrun = overrun || count < 0 || position + count > bytes.size();
        const QByteArray taken = bytes.mid(position, count);
        position += taken.size();
        return taken;
    }

    QString text() // UTF-16, ended by a zero
    {
        QString text;
        for (quint16 unit = take<quint16>(); unit != 0 && !overrun; unit = take<quint16>())
            text += QChar(unit);
        return text;
    }

    // A resource's type or name: 0xFFFF and an ordinal, or a name.
    QVariant ordinalOrName()
    {
        const qsizetype start = position;
        if (take<quint16>() == 0xFFFF)
            return int(take<quint16>());
        position = start;
        return text();
    }

    void alignFrom(qsizetype start) { position = qMin(start + (position - start + 3) / 4 * 4, bytes.size()); }

    QByteArray bytes;
    qsizetype position = 0;
    bool overrun = false;
};

// A version block: length, value length, type (1 for text), key, its value, then its children.
QList<QByteArray> splitBlocks(const QByteArray &bytes)
{
    QList<QByteArray> blocks;
    Reader reader(bytes);
    while (reader.position < bytes.size()) {
        const qsizetype start = reader.position;
        const quint16 length = reader.take<quint16>();
        if (length == 0 || reader.overrun)
            break;
        blocks.append(bytes.mid(start, length));
        reader.position = start;
        reader.take(length);
        reader.alignFrom(0);
    }
    return blocks;
}

} // namespace

void tst_Resource::initTestCase()
{
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QString res = directory.filePath(QStringLiteral("color-configure.res"));
    QProcess windres;
    // The host's C preprocessor: the script includes no Windows headers.
    windres.start(QStringLiteral("x86_64-w64-mingw32-windres"),
                  {QStringLiteral("--preprocessor=cpp"), QStringLiteral("--output-format=res"),
                   QStringLiteral(RESOURCE_SCRIPT), res});
    QVERIFY2(windres.waitForFinished(30000), qPrintable(windres.errorString()));
    QVERIFY2(windres.exitStatus() == QProcess::NormalExit && windres.exitCode() == 0,
             windres.readAllStandardError().constData());

    QFile file(res);
    QVERIFY(file.open(QIODevice::ReadOnly));
    Reader reader(file.readAll());
    while (reader.position < reader.bytes.size()) {
        const qsizetype start = reader.position;
        const quint32 dataSize = reader.take<quint32>();
        const quint32 headerSize = reader.take<quint32>();
        Resource resource;
        resource.type = reader.ordinalOrName();
        resource.name = reader.ordinalOrName();
        reader.alignFrom(start);
        reader.take<quint32>(); // data version
        reader.take<quint16>(); // memory flags
        resource.language = reader.take<quint16>();
        QCOMPARE(reader.position - start + 8, qsizetype(headerSize));
        reader.position = start + headerSize;
        resource.data = reader.take(dataSize);
        reader.alignFrom(start);
        QVERIFY2(!reader.overrun, "the .res ends inside a resource");
        if (dataSize != 0) // a .res opens with an empty entry
            resources.append(resource);
    }

    const QList<Resource> versions = resourcesOfType(RT_VERSION);
    QCOMPARE(versions.size(), 1);
    // Blocks nest: each child list is read the same way as the root's.
    const auto readBlock = [](const QByteArray &bytes, auto &self) -> VersionBlock {
        Reader reader(bytes);
        reader.take<quint16>();
        const quint16 valueLength = reader.take<quint16>();
        const bool isText = reader.take<quint16>() == 1;
        VersionBlock block{reader.text(), {}, {}};
        reader.alignFrom(0);
        block.value = reader.take(isText ? 2 * valueLength : valueLength);
        reader.alignFrom(0);
        for (const QByteArray &child : splitBlocks(bytes.mid(reader.position)))
            block.children.append(self(child, self));
        return block;
    };
    versionInfo = readBlock(versions.front().data, readBlock);
    QCOMPARE(versionInfo.key, QStringLiteral("VS_VERSION_INFO"));
}

void tst_Resource::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

QList<tst_Resource::Resource> tst_Resource::resourcesOfType(int type) const
{
    QList<Resource> found;
    for (const Resource &resource : resources) {
        if (resource.type == QVariant(type))
            found.append(resource);
    }
    return found;
}

// Windows finds the blocks by path, as in \StringFileInfo\040904B0\ProductName, in any case.
const tst_Resource::VersionBlock *tst_Resource::versionBlock(const QStringList &path) const
{
    const VersionBlock *block = &versionInfo;
    for (const QString &key : path) {
        const auto child = std::find_if(block->children.cbegin(), block->children.cend(), [&](const VersionBlock &b) {
            return b.key.compare(key, Qt::CaseInsensitive) == 0;
        });
        if (child == block->children.cend())
            return nullptr;
        block = &*child;
    }
    return block;
}

void tst_Resource::language()
{
    QVERIFY(!resources.isEmpty());
    for (const Resource &resource : resources)
        QCOMPARE(resource.language, 0x0409); // U.S. English
}

void tst_Resource::versionString_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("FileVersion") << QStringLiteral("FileVersion") << QStringLiteral(APP_VERSION);
    QTest::newRow("ProductVersion") << QStringLiteral("ProductVersion") << QStringLiteral(APP_VERSION);
    QTest::newRow("ProductName") << QStringLiteral("ProductName") << QStringLiteral("Color Configure");
    QTest::newRow("FileDescription") << QStringLiteral("FileDescription") << QStringLiteral("Color Configure");
    QTest::newRow("OriginalFilename") << QStringLiteral("OriginalFilename")
                                      << QStringLiteral("color-configure.exe");
}

void tst_Resource::versionString()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    const VersionBlock *block = versionBlock({QStringLiteral("StringFileInfo"), QStringLiteral("040904B0"), key});
    QVERIFY2(block, "no such string in the U.S. English, Unicode table");
    Reader reader(block->value);
    QCOMPARE(reader.text(), value);
}

void tst_Resource::fixedVersion_data()
{
    QTest::addColumn<int>("field"); // the DWORD of VS_FIXEDFILEINFO with the version's high half
    QTest::newRow("file version") << 2;
    QTest::newRow("product version") << 4;
}

void tst_Resource::fixedVersion()
{
    QFETCH(int, field);
    Reader reader(versionInfo.value);
    QCOMPARE(reader.take<quint32>(), 0xFEEF04BDu); // VS_FIXEDFILEINFO
    reader.take(4 * (field - 1));
    const QVersionNumber version = QVersionNumber::fromString(QStringLiteral(APP_VERSION));
    QCOMPARE(reader.take<quint32>(), quint32(version.majorVersion()) << 16 | quint32(version.minorVersion()));
    QCOMPARE(reader.take<quint32>(), 0u);
    QVERIFY(!reader.overrun);
}

void tst_Resource::translation()
{
    const VersionBlock *block = versionBlock({QStringLiteral("VarFileInfo"), QStringLiteral("Translation")});
    QVERIFY(block);
    Reader reader(block->value);
    QCOMPARE(reader.take<quint16>(), 0x0409); // U.S. English
    QCOMPARE(reader.take<quint16>(), 1200); // Unicode
    QCOMPARE(reader.take(8).size(), 0);
}

void tst_Resource::iconImage_data()
{
    QTest::addColumn<int>("index"); // in the icon group
    QTest::addColumn<int>("size");
    QTest::newRow("32 x 32") << 0 << 32;
    QTest::newRow("16 x 16") << 1 << 16;
}

void tst_Resource::iconImage()
{
    QFETCH(int, index);
    QFETCH(int, size);
    const QList<Resource> groups = resourcesOfType(RT_GROUP_ICON);
    QCOMPARE(groups.size(), 1);
    QCOMPARE(resourcesOfType(RT_ICON).size(), 2);

    Reader group(groups.front().data);
    QCOMPARE(group.take<quint16>(), 0);
    QCOMPARE(group.take<quint16>(), 1); // icons, not cursors
    QCOMPARE(group.take<quint16>(), 2);
    group.take(14 * index);
    QCOMPARE(group.take<quint8>(), size);
    QCOMPARE(group.take<quint8>(), size);
    QCOMPARE(group.take<quint8>(), 16); // colours
    QCOMPARE(group.take<quint8>(), 0);
    QCOMPARE(group.take<quint16>(), 1); // planes
    QCOMPARE(group.take<quint16>(), 4); // bits per pixel
    const quint32 bytes = group.take<quint32>();
    const int id = group.take<quint16>();
    QVERIFY(!group.overrun);

    const QList<Resource> icons = resourcesOfType(RT_ICON);
    const auto icon = std::find_if(icons.cbegin(), icons.cend(), [&](const Resource &r) { return r.name == QVariant(id); });
    QVERIFY2(icon != icons.cend(), "the group names an icon image that is not there");
    QCOMPARE(icon->data.size(), qsizetype(bytes));

    Reader bitmap(icon->data);
    QCOMPARE(bitmap.take<quint32>(), 40u); // BITMAPINFOHEADER
    QCOMPARE(bitmap.take<qint32>(), size);
    QCOMPARE(bitmap.take<qint32>(), 2 * size); // the colour bitmap and the transparency mask
    QCOMPARE(bitmap.take<quint16>(), 1);
    QCOMPARE(bitmap.take<quint16>(), 4);
    QCOMPARE(bitmap.take<quint32>(), 0u); // uncompressed
    const qsizetype colourRow = (size * 4 + 31) / 32 * 4;
    const qsizetype maskRow = (size + 31) / 32 * 4;
    QCOMPARE(icon->data.size(), 40 + 16 * 4 + size * (colourRow + maskRow));
}

QTEST_GUILESS_MAIN(tst_Resource)
#include "tst_resource.moc"
