// The program's start-up on a simulated bus of N family devices: Qt's
// Russian catalogue loaded, the same three windows created in the same
// order, the same version read and the same first scan, ending as soon as
// the main window is on screen with its list filled from that scan.  Writes
// "ready" to stdout at that moment.
//
//   startup_harness <devices> [bound in ms]
//
// The scan runs on the window's worker, so the list fills some event-loop
// turns after the show.  If it has not by the bound, the harness says what
// it saw on stderr and exits with 2.

#include "app/QtTranslations.h"
#include "app/TProgram.h"
#include "device/backends/DemoBus.h"
#include "ui/TfrmMain.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QTreeView>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int DefaultBoundMs = 10000;

} // namespace

int main(int argc, char* argv[]) {
    const int devices = argc > 1 ? std::atoi(argv[1]) : 0;
    const int boundMs = argc > 2 ? std::atoi(argv[2]) : DefaultBoundMs;
    QApplication application(argc, argv);
    QtTranslations::Install(application);

    SimulatedBus bus;
    for (int i = 0; i < devices; ++i)
        bus.Add(MakeSimulatedDevice(0x0403, 0xE378, "Korvel", "Korvel K-Link USB",
                                    std::string("KV\x12\x34"
                                                "A\x23\x45\x67",
                                                8)));

    // Composed as start-up composes the program; the bus is the harness's
    // own, so nothing listens to the system's word on it.
    TProgram::Parts parts;
    parts.ListenForChanges = false;
    TProgram program(bus, parts);
    TfrmMain& window = program.MainWindow();

    // The window brings its controls up to date once it has filled the list
    // from a scan: with no devices that is the only sign the scan is done.
    QEventLoop waiting;
    int scansShown = 0;
    QObject::connect(window.actUpdateControls, &QAction::triggered, &waiting, [&] {
        ++scansShown;
        waiting.quit();
    });
    QTimer::singleShot(boundMs, &waiting, &QEventLoop::quit);
    auto* list = window.findChild<QTreeView*>(QStringLiteral("lvDevices"));

    window.show();
    waiting.exec();
    const int rows = list != nullptr ? list->model()->rowCount() : -1;
    int status = 0;
    if (scansShown == 0) {
        std::fprintf(stderr, "startup_harness: the first scan's list was not shown within %d ms\n",
                     boundMs);
        status = 2;
    } else if (rows != devices) {
        std::fprintf(stderr, "startup_harness: the list shows %d rows for %d devices\n", rows,
                     devices);
        status = 2;
    } else {
        // The rows are in; this turn paints them.
        QApplication::processEvents();
        std::printf("ready\n");
        std::fflush(stdout);
    }
    return status;
}
