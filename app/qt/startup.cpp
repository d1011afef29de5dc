// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>
#include <QStringList>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <vector>

#ifdef COLOR_CONFIGURE_X11
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#endif

namespace {

#ifdef COLOR_CONFIGURE_X11
// The connection to the X server, taken once the platform is up. It is asked on the GUI thread
// only: that is where the application closes it as it quits, so no other thread can know
// whether it still exists.
xcb_connection_t *watchedConnection = nullptr;
#endif

void WatchDisplayConnection()
{
#ifdef COLOR_CONFIGURE_X11
    // The offscreen platform answers to the X11 interface too, without a connection.
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    watchedConnection = x11 ? x11->connection() : nullptr;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] { watchedConnection = nullptr; });
#endif
}

// Whether the connection to the X server has failed. The X11 platform notices only at its next
// turn of the event loop, and may first complain about requests that failed with it. Empty where
// the platform has no connection state to ask (Wayland, offscreen), on any thread but the GUI
// thread, and once the program quits.
std::optional<bool> DisplayConnectionBroken()
{
#ifdef COLOR_CONFIGURE_X11
    const QCoreApplication *application = QCoreApplication::instance();
    if (application && QThread::currentThread() == application->thread() && watchedConnection)
        return xcb_connection_has_error(watchedConnection) != 0;
#endif
    return std::nullopt;
}

QtMessageHandler qtHandler = nullptr;

[[noreturn]] void Leave(const QString &line)
{
    // Threads that bring the same news at once wait here, never to return, while the first ends
    // the program.
    static std::mutex leaving;
    leaving.lock();
    std::fprintf(stderr, "color-configure: %s\n", line.toLocal8Bit().constData());
    std::_Exit(EXIT_FAILURE);
}

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

// Qt logs from whichever thread speaks: the platform's event thread as well as this one.
std::mutex heldLock;
std::vector<HeldMessage> held;
bool holding = true;

std::vector<HeldMessage> HeldSoFar()
{
    const std::lock_guard<std::mutex> guard(heldLock);
    return held;
}

QString Variable(const char *name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

// Where Qt looks for a platform plugin: the folder QT_QPA_PLATFORM_PLUGIN_PATH names, then the
// platforms folder of each library path.
QStringList PlatformPluginFolders()
{
    QStringList folders;
    if (const QString direct = Variable("QT_QPA_PLATFORM_PLUGIN_PATH"); !direct.isEmpty())
        folders << direct;
    for (const QString &path : QCoreApplication::libraryPaths())
        folders << path + QStringLiteral("/platforms");
    folders.removeDuplicates();
    return folders;
}

// The file of the platform plugin of that name, as Qt's loader finds it by the keys in the
// plugins' metadata; empty when there is none.
QString PlatformPluginFile(const QString &name)
{
    for (const QString &folder : PlatformPluginFolders()) {
        const QDir dir(folder);
        for (const QString &file : dir.entryList(QDir::Files)) {
            const QPluginLoader plugin(dir.filePath(file));
            const QJsonArray keys =
                plugin.metaData().value(QStringLiteral("MetaData")).toObject().value(QStringLiteral("Keys")).toArray();
            for (const QJsonValue &key : keys) {
                if (key.toString().compare(name, Qt::CaseInsensitive) == 0)
                    return plugin.fileName();
            }
        }
    }
    return {};
}

// What a platform plugin that loaded needed and did not find: its display server. Empty for a
// platform that serves no display server of its own.
QString UnreachableDisplay(const QString &platform)
{
    if (platform == QLatin1StringView("xcb")) {
        const QString display = Variable("DISPLAY");
        if (display.isEmpty())
            return QStringLiteral("DISPLAY is not set");
        return QStringLiteral("the X server at DISPLAY=%1 cannot be reached").arg(display);
    }
    if (platform.startsWith(QLatin1StringView("wayland"))) {
        const QString display = Variable("WAYLAND_DISPLAY");
        if (display.isEmpty())
            return QStringLiteral("WAYLAND_DISPLAY is not set and no compositor serves wayland-0");
        return QStringLiteral("the Wayland compositor at WAYLAND_DISPLAY=%1 cannot be reached").arg(display);
    }
    return {};
}

// The text between the first two double quotes: the plugin's name in what Qt's plugin loading
// says about each platform it tried.
QString Quoted(const QString &text)
{
    const qsizetype open = text.indexOf(u'"');
    const qsizetype close = open < 0 ? -1 : text.indexOf(u'"', open + 1);
    return close < 0 ? QString() : text.mid(open + 1, close - open - 1);
}

// One line for why Qt could not start: for each platform it tried, whether its plugin is
// missing, cannot be loaded, or loaded and found no display to serve.
QString StartupFailure(const QString &fatal)
{
    QStringList tried;
    for (const HeldMessage &message : HeldSoFar()) {
        if (message.category == "qt.qpa.plugin")
            tried << Quoted(message.text);
    }
    tried.removeAll(QString());
    tried.removeDuplicates();
    if (tried.isEmpty())
        return QStringLiteral("cannot start: ") + fatal.section(u'\n', 0, 0);

    QStringList plugins;
    QStringList displays;
    for (const QString &platform : tried) {
        const QString file = PlatformPluginFile(platform);
        QLibrary library(file);
        if (file.isEmpty()) {
            plugins << QStringLiteral("the Qt platform plugin \"%1\" is not installed (looked in %2)")
                           .arg(platform, PlatformPluginFolders().join(QStringLiteral(", ")));
        } else if (!library.load()) {
            plugins
                << QStringLiteral("cannot load the Qt platform plugin \"%1\": %2").arg(platform, library.errorString());
        } else if (const QString display = UnreachableDisplay(platform); !display.isEmpty()) {
            displays << display;
        } else {
            plugins << QStringLiteral("the Qt platform plugin \"%1\" loaded but could not start").arg(platform);
        }
    }
    if (!displays.isEmpty())
        plugins << QStringLiteral("cannot open a display: %1; run it in a desktop session")
                       .arg(displays.join(QStringLiteral(", ")));
    return plugins.join(QStringLiteral("; "));
}

void RunningMessage(QtMsgType type, const QMessageLogContext &context, const QString &message);

void StartupMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg)
        Leave(StartupFailure(message));
    {
        const std::lock_guard<std::mutex> guard(heldLock);
        if (holding) {
            held.push_back({type, QByteArray(context.category), message});
            return;
        }
    }
    // A thread that was already on its way here when the start-up ended.
    RunningMessage(type, context, message);
}

// When the display server goes away, the platform plugins complain about what failed with it,
// then warn and exit(), tearing the toolkit down under its own threads, or abort: leave at
// once instead, in one line. Any other fatal message is the program's last line as it is.
void RunningMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Where the connection cannot be asked (Wayland, another thread), the last words tell.
    const std::optional<bool> broken = DisplayConnectionBroken();
    if (broken ? *broken : message.contains(QLatin1StringView("connection broke")))
        Leave(QStringLiteral("lost the connection to the display"));
    if (type == QtFatalMsg)
        Leave(message.section(u'\n', 0, 0));
    qtHandler(type, context, message);
}

} // namespace

void HoldStartupMessages()
{
    qtHandler = qInstallMessageHandler(StartupMessage);
}

void RunWithMessages()
{
    WatchDisplayConnection();
    qInstallMessageHandler(RunningMessage);
    std::vector<HeldMessage> messages;
    {
        const std::lock_guard<std::mutex> guard(heldLock);
        holding = false;
        messages.swap(held);
    }
    // The platform plugins' complaints while they start are the news of a failed start, and
    // that start did not fail.
    for (const HeldMessage &message : messages) {
        if (!message.category.startsWith("qt.qpa."))
            qtHandler(message.type, QMessageLogContext(nullptr, 0, nullptr, message.category.constData()),
                      message.text);
    }
}
