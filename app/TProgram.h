#pragma once
#include "app/TOwnerThread.h"
#include "device/controller/DeviceController.h"
#include "ui/TfrmAbout.h"
#include "ui/TfrmHowTo.h"
#include "ui/TfrmMain.h"

#include <memory>
#include <string>

class AccessAudit;
class SimulatedBus;
class TDemoMenu;
class THotplugNotifier;
class TUsbNotificationWindow;

// The program's parts, composed in their order: the backend it is handed,
// then the controller over it, then the windows that show the controller,
// then what tells the controller of devices plugged in or out.  Taken apart
// in the opposite order, the controller shut down (its worker stopped and
// joined) before any window goes.
class TProgram {
public:
    struct Parts {
        // What the backend knows of devices the user may not open; may be null.
        const AccessAudit* Access = nullptr;
        // The simulated bus the backend runs on, which gets the demo's menu;
        // null on every other backend.
        SimulatedBus* Simulated = nullptr;
        // The backend's name, for the head of a saved journal.
        std::string BackendName;
        // Whether the system's word on devices plugged in or out is listened
        // to (libusb's hotplug events, Windows' device notifications); a
        // test or a benchmark that plays the bus itself goes without.
        bool ListenForChanges = true;
    };

    TProgram(D2xxApi& d2xx, Parts parts);
    ~TProgram();
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    DeviceController& Controller() { return FController; }
    TfrmMain& MainWindow() { return FMainWindow; }
    // Whether the system tells it of devices plugged in or out.
    bool ListensForChanges() const;
    // Null unless the program runs on the simulated bus.
    TDemoMenu* DemoMenu() const { return FDemoMenu; }

private:
    TOwnerThread FOwner;
    DeviceController FController;
    // Created first, so it is the application's main window; closing it
    // ends the event loop and the program.
    TfrmMain FMainWindow;
    // Reads the executable's version information, once, here.
    TfrmAbout FAboutWindow;
    TfrmHowTo FHowToWindow;
    TDemoMenu* FDemoMenu = nullptr;
    SimulatedBus* FSimulated;
    std::unique_ptr<THotplugNotifier> FHotplug;
#ifdef _WIN32
    std::unique_ptr<TUsbNotificationWindow> FUsbNotification;
#endif
};
