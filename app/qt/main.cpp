#include "frmmain.h"
#include "toolkit.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

QtMessageHandler qtHandler = nullptr;

[[noreturn]] void Leave(const char *line)
{
    // Threads that bring the same news at once wait here, never to return, while the first ends
    // the program.
    static std::mutex leaving;
    leaving.lock();
    std::fputs(line, stderr);
    std::_Exit(EXIT_FAILURE);
}

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

// What Qt says while the platform starts, held back: it may be the first half of the news that
// no platform can start.
std::vector<HeldMessage> startupMessages;

// Qt aborts, with a core dump, when no platform can be started: say so in one line and leave
// with a failure status instead. The platform plugins' own complaints are the same news.
void StartupMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg)
        Leave("color-configure: cannot open a display; run it in a desktop session "
              "(DISPLAY or WAYLAND_DISPLAY unset or unreachable)\n");
    if (context.category && QLatin1StringView(context.category).startsWith(QLatin1StringView("qt.qpa.")))
        return;
    startupMessages.push_back({type, QByteArray(context.category), message});
}

// When the display server goes away, the platform plugins complain about what failed with it,
// then warn and exit(), tearing the toolkit down under its own threads, or abort: leave at
// once instead, in one line.
void RunningMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg || DisplayConnectionBroken() || message.contains(QLatin1StringView("connection broke")))
        Leave("color-configure: lost the connection to the display\n");
    qtHandler(type, context, message);
}

} // namespace

int main(int, char **)
{
    // The program takes no arguments: not even Qt's own (-platform, -style, ...) reach it.
    char name[] = "color-configure";
    char *arguments[] = {name, nullptr};
    int count = 1;

    qtHandler = qInstallMessageHandler(StartupMessage);
    QApplication application(count, arguments);
    qInstallMessageHandler(RunningMessage);
    for (const HeldMessage &held : startupMessages)
        qtHandler(held.type, QMessageLogContext(nullptr, 0, nullptr, held.category.constData()), held.text);
    startupMessages.clear();
    QApplication::setApplicationVersion(QStringLiteral(APP_VERSION));
    // Set before the window exists, so that it is linked to its desktop entry and icon.
    QApplication::setDesktopFileName(QStringLiteral(APP_ID));

    frmMain form;
    form.show();
    // Some window managers (openbox) give a new window that stays off the taskbar no focus unless
    // it asks; without it the keys would not reach HScroll1 until the user clicks the window.
    form.activateWindow();
    return application.exec();
}
