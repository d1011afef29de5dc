#include "floorwindow.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    FloorWindow window;
    window.show();
    return application.exec();
}
