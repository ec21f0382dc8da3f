#include "app/TProgram.h"

#include "app/TDemoMenu.h"
#include "app/THotplugNotifier.h"
#include "app/TUsbNotificationWindow.h"
#include "device/backends/SimulatedBus.h"
#include "device/watch/UsbHotplugWatcher.h"

#include <QString>

#include <utility>

TProgram::TProgram(D2xxApi& d2xx, Parts parts)
    : FController(d2xx, FOwner.Poster(), FOwner.DelayedPoster()), FMainWindow(FController),
      FHowToWindow(&FMainWindow), FSimulated(parts.Simulated) {
    frmMain = &FMainWindow;
    frmAbout = &FAboutWindow;
    frmHowTo = &FHowToWindow;
    FController.SetAccessAudit(parts.Access);
    FMainWindow.SetAboutWindow(&FAboutWindow);
    FMainWindow.SetHowToWindow(&FHowToWindow);
    FMainWindow.SetBackendName(QString::fromStdString(parts.BackendName));

    // Devices plugged in or out refresh the list by themselves: on Windows
    // through the system's notifications to a window of the program's own;
    // on Linux through libusb's hotplug events, whichever backend runs,
    // where libusb has them.
    if (parts.ListenForChanges) {
#ifdef KORVEL_HAVE_LIBUSB
        if (std::unique_ptr<UsbHotplugWatcher> watcher = UsbHotplugWatcher::Start(FController))
            FHotplug = std::make_unique<THotplugNotifier>(std::move(watcher));
#endif
#ifdef _WIN32
        FUsbNotification = TUsbNotificationWindow::Create(FController);
#endif
    }
    // On the simulated bus, a menu that plugs in devices of every kind and
    // unplugs them, and the bus tells of its changes as a watcher would.
    if (FSimulated != nullptr) {
        FDemoMenu = TDemoMenu::Install(FMainWindow, FController, *FSimulated);
        FSimulated->SetChangeSink(&FController);
    }
}

TProgram::~TProgram() {
    // Nothing tells of changes any more; then the worker, which may still
    // run a demo job that reads the bus's change sink, is stopped and
    // joined before the sink goes and before any window.
#ifdef _WIN32
    FUsbNotification.reset();
#endif
    FHotplug.reset();
    FController.Shutdown();
    if (FSimulated != nullptr)
        FSimulated->SetChangeSink(nullptr);
    frmHowTo = nullptr;
    frmAbout = nullptr;
    frmMain = nullptr;
}

bool TProgram::ListensForChanges() const {
#ifdef _WIN32
    if (FUsbNotification != nullptr)
        return true;
#endif
    return FHotplug != nullptr;
}
