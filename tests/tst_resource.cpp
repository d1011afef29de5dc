// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QVersionNumber>

// The Windows resources as mingw-w64's windres compiles them into a .res: what Windows shows
// on the program's version tab and the icon images it draws. With WINDOWS_PROGRAM set to the
// built color-configure.exe, the same read back from the program itself, where Windows reads
// them, with what else the PE file tells Windows: its kind and the DLLs it needs.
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
    void manifest();
    void executable();
    void imports();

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
    void readResourceFile();
    void readProgram(const QString &path);
    void readResourceDirectory(qint64 directory, int level, Resource resource);
    qint64 fileOffset(quint32 rva) const;
    QByteArray at(quint32 rva, qsizetype size) const;

    QList<Resource> resources;
    VersionBlock versionInfo;
    // The program's PE file, when it is read; empty when the resources come from a .res.
    QByteArray program;
    struct Section {
        quint32 rva;
        quint32 size;
        quint32 fileOffset;
    };
    QList<Section> sections;
    quint32 resourceRva = 0;
    quint16 machine = 0;
    quint16 optionalMagic = 0;
    quint16 subsystem = 0;
    QStringList importedDlls;
    QStringList importedFunctions; // by name, of every DLL
};

namespace {

enum ResourceType { RT_ICON = 3, RT_GROUP_ICON = 14, RT_VERSION = 16, RT_MANIFEST = 24 };

// The PE header's values that say what the file is (winnt.h).
constexpr quint16 kMachineI386 = 0x014C;
constexpr quint16 kOptionalHeaderPe32 = 0x010B;
constexpr quint16 kSubsystemWindowsGui = 2;
constexpr int kImportDirectory = 1;
constexpr int kResourceDirectory = 2;

// Little-endian fields from a byte array; past its end it reads zeros and remembers that.
class Reader
{
public:
    explicit Reader(QByteArray bytes)
        : bytes(std::move(bytes))
    {
    }

    template <typename T>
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
    const QString path = qEnvironmentVariable("WINDOWS_PROGRAM");
    if (path.isEmpty())
        readResourceFile();
    else
        readProgram(path);
    if (QTest::currentTestFailed())
        return;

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

void tst_Resource::readResourceFile()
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
}

// The PE file as the Windows loader reads it: the DOS stub points to the PE header, whose
// optional header lists the data directories, found through the sections' map of relative
// virtual addresses (RVAs) onto the file.
void tst_Resource::readProgram(const QString &path)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path + u' ' + file.errorString()));
    program = file.readAll();
    Reader reader(program);
    QCOMPARE(reader.take(2), QByteArray("MZ"));
    reader.position = 0x3C;
    reader.position = reader.take<quint32>();
    QCOMPARE(reader.take(4), QByteArray("PE\0\0", 4));
    machine = reader.take<quint16>();
    const quint16 sectionCount = reader.take<quint16>();
    reader.take(12); // time stamp, symbol table
    const quint16 optionalSize = reader.take<quint16>();
    reader.take<quint16>(); // characteristics
    const qsizetype optional = reader.position;
    optionalMagic = reader.take<quint16>();
    reader.position = optional + 68;
    subsystem = reader.take<quint16>();
    reader.position = optional + 92;
    const quint32 directoryCount = reader.take<quint32>();
    QVERIFY(directoryCount > kResourceDirectory);
    const auto directory = [&](int index) {
        Reader entry(program);
        entry.position = optional + 96 + 8 * index;
        return entry.take<quint32>();
    };
    reader.position = optional + optionalSize;
    for (int i = 0; i < sectionCount; ++i) {
        const qsizetype header = reader.position;
        reader.take(8); // name
        const quint32 virtualSize = reader.take<quint32>();
        const quint32 rva = reader.take<quint32>();
        const quint32 rawSize = reader.take<quint32>();
        const quint32 rawOffset = reader.take<quint32>();
        sections.append({rva, qMin(virtualSize, rawSize), rawOffset});
        reader.position = header + 40;
    }
    QVERIFY2(!reader.overrun, "the file ends inside its headers");

    // The import directory: one entry per DLL, its name at an RVA, ended by an empty entry.
    for (quint32 entry = directory(kImportDirectory); entry != 0; entry += 20) {
        Reader descriptor(at(entry, 20));
        const quint32 lookupTable = descriptor.take<quint32>();
        descriptor.take(8); // time stamp, forwarder chain
        const quint32 name = descriptor.take<quint32>();
        const quint32 addressTable = descriptor.take<quint32>();
        if (descriptor.overrun || name == 0)
            break;
        QByteArray dll = at(name, 256);
        importedDlls.append(QString::fromLatin1(dll.left(dll.indexOf('\0'))));
        // Its lookup table, or where a linker leaves that out, the address table as the file has
        // it: 32-bit entries, ended by 0; an entry with the top bit set imports by ordinal, any
        // other is the RVA of a 16-bit hint and the function's name.
        Reader lookup(at(lookupTable != 0 ? lookupTable : addressTable, 4 * 4096));
        for (quint32 function = lookup.take<quint32>(); function != 0 && !lookup.overrun;
             function = lookup.take<quint32>()) {
            if (function & 0x80000000u)
                continue;
            const QByteArray hintAndName = at(function, 258);
            importedFunctions.append(QString::fromLatin1(hintAndName.mid(2, hintAndName.indexOf('\0', 2) - 2)));
        }
    }

    resourceRva = directory(kResourceDirectory);
    QVERIFY2(resourceRva != 0, "the program has no resources");
    readResourceDirectory(0, 0, {});
}

// Three levels of directories, type, name and language, whose offsets count from the start
// of the resource directory; each leaf points to its data by RVA.
void tst_Resource::readResourceDirectory(qint64 directory, int level, Resource resource)
{
    Reader reader(at(resourceRva + quint32(directory), 16));
    reader.take(12);                                                     // characteristics, time stamp, version
    const int entries = reader.take<quint16>() + reader.take<quint16>(); // by name, by ID
    for (int i = 0; i < entries; ++i) {
        Reader entry(at(resourceRva + quint32(directory) + 16 + 8 * quint32(i), 8));
        const quint32 id = entry.take<quint32>();
        const quint32 offset = entry.take<quint32>();
        QVERIFY2(!entry.overrun, "the resource directory ends inside an entry");
        QVariant key = int(id);
        if (id & 0x80000000u) {
            Reader name(at(resourceRva + (id & 0x7FFFFFFFu), 2));
            const quint16 length = name.take<quint16>();
            key = QString::fromUtf16(
                reinterpret_cast<const char16_t *>(at(resourceRva + (id & 0x7FFFFFFFu) + 2, 2 * length).constData()),
                length);
        }
        Resource found = resource;
        if (level == 0)
            found.type = key;
        else if (level == 1)
            found.name = key;
        else
            found.language = quint16(id);
        if (offset & 0x80000000u) {
            QVERIFY2(level < 2, "a resource directory nests deeper than language");
            readResourceDirectory(offset & 0x7FFFFFFFu, level + 1, found);
        } else {
            QCOMPARE(level, 2);
            Reader leaf(at(resourceRva + offset, 16));
            const quint32 rva = leaf.take<quint32>();
            const quint32 size = leaf.take<quint32>();
            found.data = at(rva, size);
            QCOMPARE(found.data.size(), qsizetype(size));
            resources.append(found);
        }
    }
}

qint64 tst_Resource::fileOffset(quint32 rva) const
{
    for (const Section &section : sections) {
        if (rva >= section.rva && rva < section.rva + section.size)
            return section.fileOffset + (rva - section.rva);
    }
    return -1;
}

// The bytes at an RVA, no further than the end of their section.
QByteArray tst_Resource::at(quint32 rva, qsizetype size) const
{
    const qint64 offset = fileOffset(rva);
    return offset < 0 ? QByteArray() : program.mid(offset, size);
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
    QTest::newRow("OriginalFilename") << QStringLiteral("OriginalFilename") << QStringLiteral("color-configure.exe");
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
    QCOMPARE(reader.take<quint16>(), 1200);   // Unicode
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
    const auto icon =
        std::find_if(icons.cbegin(), icons.cend(), [&](const Resource &r) { return r.name == QVariant(id); });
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

// The manifest that Windows reads as the process starts: it declares that the program draws at
// each monitor's scale, so that Windows stretches its window's bitmap on none.
void tst_Resource::manifest()
{
    const QList<Resource> manifests = resourcesOfType(RT_MANIFEST);
    QCOMPARE(manifests.size(), 1);
    QCOMPARE(manifests.front().name, QVariant(1)); // CREATEPROCESS_MANIFEST_RESOURCE_ID
    const QByteArray &xml = manifests.front().data;
    QVERIFY2(xml.contains("<assembly") && xml.contains("urn:schemas-microsoft-com:asm.v1"), xml.constData());
    // Windows 8.1 reads the scale of each monitor from "true/pm", Vista and 7 the system's.
    static const QRegularExpression dpiAware(QStringLiteral("<(\\w+:)?dpiAware[^>]*>\\s*true/pm\\s*<"));
    QVERIFY2(dpiAware.match(QString::fromUtf8(xml)).hasMatch(), xml.constData());
    // Windows 10, version 1607, on reads this one instead, in its own namespace: the scale of
    // each monitor, in the form that also scales the frame (PerMonitorV2, version 1703) or, where
    // Windows does not know it, in the first one (PerMonitor).
    static const QRegularExpression dpiAwareness(
        QStringLiteral("<(\\w+:)?dpiAwareness\\s+xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\"\\s*>"
                       "\\s*PerMonitorV2\\s*,\\s*PerMonitor\\s*<"));
    QVERIFY2(dpiAwareness.match(QString::fromUtf8(xml)).hasMatch(), xml.constData());
}

void tst_Resource::executable()
{
    if (program.isEmpty())
        QSKIP("the resources come from the resource script; WINDOWS_PROGRAM names the program");
    QCOMPARE(machine, kMachineI386);
    QCOMPARE(optionalMagic, kOptionalHeaderPe32);
    QCOMPARE(subsystem, kSubsystemWindowsGui);
}

// The program needs nothing that Windows does not bring: the compiler's run time is linked in.
void tst_Resource::imports()
{
    if (program.isEmpty())
        QSKIP("the resources come from the resource script; WINDOWS_PROGRAM names the program");
    static const QRegularExpression windows(
        QStringLiteral(
            "^(kernel32|user32|gdi32|comctl32|ole32|oleacc|oleaut32|msvcrt|ucrtbase|api-ms-win-crt-[a-z0-9-]+)\\.dll$"),
        QRegularExpression::CaseInsensitiveOption);
    QVERIFY(importedDlls.contains(QStringLiteral("USER32.dll"), Qt::CaseInsensitive));
    for (const QString &dll : std::as_const(importedDlls))
        QVERIFY2(windows.match(dll).hasMatch(), qPrintable(dll + QStringLiteral(" is not one of Windows' own DLLs")));

    // It starts on Windows older than each monitor's scale, too: it looks up the functions that
    // follow that scale as it runs, and imports none of them, which would stop it before it starts.
    QVERIFY(importedFunctions.contains(QStringLiteral("CreateWindowExW")));
    for (const char *newer : {"GetDpiForWindow", "GetDpiForSystem", "GetDpiForMonitor", "AdjustWindowRectExForDpi",
                              "GetSystemMetricsForDpi", "SetProcessDpiAwarenessContext"})
        QVERIFY2(!importedFunctions.contains(QLatin1StringView(newer)), newer);
}

QTEST_GUILESS_MAIN(tst_Resource)
#include "tst_resource.moc"
