// Renders the main window, as it looks on start, into a PNG file.  Used
// where there is no display to open the window on (run it with
// QT_QPA_PLATFORM=offscreen), and for the README's screenshot.
//
//   korvel-window-shot <file.png>

#include "device/backends/Backend.h"
#include "ui/TfrmMain.h"

#include <QApplication>
#include <QPixmap>

#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <file.png>\n", argv[0]);
        return 2;
    }
    Backend backend = OpenBackend();
    if (!backend.Api) {
        std::fprintf(stderr, "%s\n", backend.Error.c_str());
        return 1;
    }

    TfrmMain mainWindow(*backend.Api);
    frmMain = &mainWindow;
    mainWindow.show();
    QApplication::processEvents();
    const bool saved = mainWindow.grab().save(QString::fromLocal8Bit(argv[1]), "PNG");
    frmMain = nullptr;
    if (!saved) {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
