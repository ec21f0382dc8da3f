#include "device/Backend.h"
#include "ui/TfrmAbout.h"
#include "ui/TfrmHowTo.h"
#include "ui/TfrmMain.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // The application's title stays its default, the executable's name:
    // the device messages are titled with it.

    Backend backend = OpenBackend();
    if (!backend.Api) {
        QMessageBox::critical(nullptr, QApplication::applicationName(),
                              QString::fromStdString(backend.Error));
        return 1;
    }

    // Created first, so it is the application's main window; closing it
    // ends the event loop and the program.
    TfrmMain mainWindow(*backend.Api);
    frmMain = &mainWindow;
    // Reads the executable's version information, once, here.
    TfrmAbout aboutWindow;
    frmAbout = &aboutWindow;
    TfrmHowTo howToWindow(&mainWindow);
    frmHowTo = &howToWindow;
    mainWindow.SetAboutWindow(&aboutWindow);
    mainWindow.SetHowToWindow(&howToWindow);
    mainWindow.SetAccessAudit(backend.Access);

    mainWindow.show();
    const int exitCode = application.exec();
    frmHowTo = nullptr;
    frmAbout = nullptr;
    frmMain = nullptr;
    return exitCode;
}
