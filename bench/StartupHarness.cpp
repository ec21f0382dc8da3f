// The program's start-up on a simulated bus of N family devices: the same
// three windows created in the same order, the same version read and the
// same first scan, ending as soon as the main window is on screen with its
// list filled.  Writes "ready" to stdout at that moment.

#include "device/backends/DemoBus.h"
#include "ui/TfrmAbout.h"
#include "ui/TfrmHowTo.h"
#include "ui/TfrmMain.h"

#include <QApplication>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char* argv[]) {
    const int devices = argc > 1 ? std::atoi(argv[1]) : 0;
    QApplication application(argc, argv);

    SimulatedBus bus;
    for (int i = 0; i < devices; ++i)
        bus.Add(MakeSimulatedDevice(0x0403, 0xE378, "Korvel", "Korvel K-Link USB",
                                    std::string("KV\x12\x34"
                                                "A\x23\x45\x67",
                                                8)));

    TfrmMain window(bus);
    frmMain = &window;
    TfrmAbout aboutWindow;
    TfrmHowTo howToWindow(&window);
    window.SetAboutWindow(&aboutWindow);
    window.SetHowToWindow(&howToWindow);
    window.show();
    QApplication::processEvents();
    auto* list = window.findChild<QTreeWidget*>(QStringLiteral("lvDevices"));
    if (list == nullptr || list->topLevelItemCount() != devices)
        return 2;
    std::printf("ready\n");
    std::fflush(stdout);
    frmMain = nullptr;
    return 0;
}
