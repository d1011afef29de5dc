#include "frmmain.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace {

QtMessageHandler qtHandler = nullptr;

// Qt aborts, with a core dump, when no platform can be started: say so in one line and leave
// with a failure status instead. The platform plugins' own complaints are the same news.
void StartupMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fputs("color-configure: cannot open a display; run it in a desktop session "
                   "(DISPLAY or WAYLAND_DISPLAY unset or unreachable)\n",
                   stderr);
        std::_Exit(EXIT_FAILURE);
    }
    if (context.category && QLatin1StringView(context.category).startsWith(QLatin1StringView("qt.qpa.")))
        return;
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
    qInstallMessageHandler(qtHandler);
    QApplication::setApplicationVersion(QStringLiteral(APP_VERSION));
    // Set before the window exists, so that it is linked to its desktop entry and icon.
    QApplication::setDesktopFileName(QStringLiteral(APP_ID));

    frmMain form;
    form.show();
    return application.exec();
}
