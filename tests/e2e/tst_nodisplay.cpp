// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "session.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QTest>

// The program where it cannot start: it ends at once with a failure status and one line that
// names what failed, the display it tried or the platform plugin it could not have.
class tst_NoDisplay : public QObject
{
    Q_OBJECT

public:
    // Where the program's Qt finds its plugins.
    enum class Plugins {
        Installed,
        Empty,  // a folder without any
        Broken, // the X11 plugin, needing a version of its library that is not there
    };
    Q_ENUM(Plugins)

private slots:
    void init();

    void cannotStart_data();
    void cannotStart();
};

namespace {

// So that the program's Qt looks for its plugins in a folder of this test, it runs from a copy
// of itself with a qt.conf beside it.
bool CopyWithPlugins(const QDir &into, const QString &pluginFolder, QString *program)
{
    *program = into.filePath(QStringLiteral("color-configure"));
    QFile conf(into.filePath(QStringLiteral("qt.conf")));
    return QFile::copy(QStringLiteral(PROGRAM), *program) && conf.open(QIODevice::WriteOnly)
           && conf.write("[Paths]\nPlugins = " + QFile::encodeName(pluginFolder) + '\n') > 0;
}

// The X11 platform plugin as this machine has it, but asking for a version of its Qt library
// that is not installed, as after a partial upgrade: the names are as long, so the file stays
// a sound library whose metadata Qt reads.
bool WriteBrokenX11Plugin(const QDir &platforms)
{
    QFile plugin(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms/libqxcb.so"));
    if (!plugin.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = plugin.readAll();
    if (!bytes.contains("libQt6XcbQpa.so.6"))
        return false;
    bytes.replace("libQt6XcbQpa.so.6", "libQt6XcbQpa.so.9");
    QFile broken(platforms.filePath(QStringLiteral("libqxcb.so")));
    return broken.open(QIODevice::WriteOnly) && broken.write(bytes) == bytes.size();
}

} // namespace

void tst_NoDisplay::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void tst_NoDisplay::cannotStart_data()
{
    QTest::addColumn<bool>("xServer");
    QTest::addColumn<bool>("serverGone");
    QTest::addColumn<Plugins>("plugins");
    QTest::addColumn<QStringList>("variables");
    // What the line must say; {display} is the session's X display, {plugins} the plugin folder.
    QTest::addColumn<QStringList>("says");
    QTest::addColumn<bool>("blamesDisplay");

    const QString noDisplay = QStringLiteral("cannot open a display");
    QTest::newRow("DISPLAY not set") << false << false << Plugins::Installed << QStringList()
                                     << QStringList{noDisplay, QStringLiteral("DISPLAY is not set")} << true;
    QTest::newRow("DISPLAY names a server that has gone")
        << true << true << Plugins::Installed << QStringList()
        << QStringList{noDisplay, QStringLiteral("DISPLAY={display} cannot be reached")} << true;
    QTest::newRow("WAYLAND_DISPLAY names no compositor")
        << false << false << Plugins::Installed
        << QStringList{QStringLiteral("QT_QPA_PLATFORM=wayland"), QStringLiteral("WAYLAND_DISPLAY=nobody-serves-this")}
        << QStringList{noDisplay, QStringLiteral("WAYLAND_DISPLAY=nobody-serves-this cannot be reached")} << true;
    // Xwayland has gone, and so has the compositor.
    QTest::newRow("Wayland session, both servers gone")
        << true << true << Plugins::Installed
        << QStringList{QStringLiteral("XDG_SESSION_TYPE=wayland"), QStringLiteral("WAYLAND_DISPLAY=nobody-serves-this")}
        << QStringList{noDisplay, QStringLiteral("DISPLAY={display} cannot be reached"),
                       QStringLiteral("WAYLAND_DISPLAY=nobody-serves-this cannot be reached")}
        << true;
    QTest::newRow("unknown platform, X server up")
        << true << false << Plugins::Installed << QStringList{QStringLiteral("QT_QPA_PLATFORM=bogus")}
        << QStringList{QStringLiteral("the Qt platform plugin \"bogus\" is not installed")} << false;
    QTest::newRow("plugin folder without the plugin, X server up")
        << true << false << Plugins::Empty << QStringList{QStringLiteral("QT_QPA_PLATFORM_PLUGIN_PATH={plugins}")}
        << QStringList{QStringLiteral("the Qt platform plugin \"xcb\" is not installed"), QStringLiteral("{plugins}")}
        << false;
    QTest::newRow("plugin missing a library, X server up")
        << true << false << Plugins::Broken << QStringList()
        << QStringList{QStringLiteral("cannot load the Qt platform plugin \"xcb\""),
                       QStringLiteral("{plugins}/platforms/libqxcb.so"), QStringLiteral("libQt6XcbQpa.so.9")}
        << false;
}

void tst_NoDisplay::cannotStart()
{
    QFETCH(bool, xServer);
    QFETCH(bool, serverGone);
    QFETCH(Plugins, plugins);
    QFETCH(QStringList, variables);
    QFETCH(QStringList, says);
    QFETCH(bool, blamesDisplay);

    e2e::Session session({.windowManager = e2e::WindowManager::None});
    if (xServer)
        QVERIFY2(session.start(), qPrintable(session.failure()));
    if (serverGone)
        QVERIFY2(session.stopDisplayServer(), qPrintable(session.failure()));
    QProcessEnvironment environment = session.environment();

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QDir root(folder.path());
    const QString pluginFolder = root.filePath(QStringLiteral("plugins"));
    QString program = QStringLiteral(PROGRAM);
    if (plugins != Plugins::Installed) {
        QVERIFY(root.mkpath(QStringLiteral("plugins/platforms")));
        QVERIFY(root.mkpath(QStringLiteral("program")));
        QVERIFY2(CopyWithPlugins(QDir(root.filePath(QStringLiteral("program"))), pluginFolder, &program),
                 "cannot copy the program beside a qt.conf");
        if (plugins == Plugins::Broken)
            QVERIFY2(WriteBrokenX11Plugin(QDir(pluginFolder + QStringLiteral("/platforms"))),
                     "this Qt's X11 plugin does not need libQt6XcbQpa.so.6");
    }
    const auto filledIn = [&](QString text) {
        return text.replace(QStringLiteral("{display}"), environment.value(QStringLiteral("DISPLAY")))
            .replace(QStringLiteral("{plugins}"), pluginFolder);
    };
    for (const QString &variable : variables)
        environment.insert(variable.section(u'=', 0, 0), filledIn(variable.section(u'=', 1)));

    const auto started = e2e::Service::started(QStringLiteral("color-configure"), program, {}, environment);
    QProcess &process = started->process();
    QVERIFY2(process.waitForFinished(e2e::kPatienceMs), "the program still runs");
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE_NE(process.exitCode(), 0);
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
    const QList<QByteArray> lines = process.readAllStandardError().trimmed().split('\n');
    QCOMPARE(lines.size(), 1);
    const QString line = QString::fromLocal8Bit(lines.front());
    for (const QString &part : says)
        QVERIFY2(line.contains(filledIn(part)),
                 qPrintable(QStringLiteral("%1\ndoes not say: %2").arg(line, filledIn(part))));
    QCOMPARE(line.contains(QStringLiteral("cannot open a display")), blamesDisplay);
}

QTEST_GUILESS_MAIN(tst_NoDisplay)
#include "tst_nodisplay.moc"
