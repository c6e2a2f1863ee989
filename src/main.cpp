#include "core/MachineFolder.h"

#include <QApplication>
#include <QMainWindow>

// Stand-in main window until the real one is built.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    MachineFolder::SetApplicationNames();
    QApplication::setApplicationDisplayName(QStringLiteral("AU ZEV"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("AU ZEV"));
    window.show();
    return app.exec();
}
