// The desktop program.
#include <QApplication>

#include "app/kestrun_app.h"
#include "veltrane/model/file_output.h"

int main(int argc, char* argv[])
{
    // A save cut short by a signal leaves no temporary file behind.
    veltrane::RemoveTempFilesOnSignals();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Veltrane"));
    QApplication::setOrganizationName(QStringLiteral("Veltrane"));
    veltrane::app::KestrunApp app;
    if (!app.InitInstance(QApplication::arguments().mid(1)))
        return 1;
    return QApplication::exec();
}
