#include "app/QtTranslations.h"
#include "device/backends/Backend.h"
#include "device/backends/DemoBus.h"
#include "ui/TDemoMenu.h"
#include "ui/TfrmAbout.h"
#include "ui/TfrmHowTo.h"
#include "ui/TfrmMain.h"
#ifdef KORVEL_HAVE_LIBUSB
#include "ui/THotplugNotifier.h"
#endif

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <memory>

namespace {

// When the demo plugs its late device in.
constexpr int DemoPlugDelayMs = 4000;

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QtTranslations::Install(application);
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
    mainWindow.SetBackendName(QString::fromStdString(backend.Name));

    // Devices plugged in or out refresh the list by themselves: on Windows
    // the window registers for the system's notifications itself; on Linux
    // libusb's hotplug events are listened to whichever backend runs, where
    // libusb has them.
#ifdef KORVEL_HAVE_LIBUSB
    std::unique_ptr<THotplugNotifier> hotplug;
    if (std::unique_ptr<UsbHotplugWatcher> watcher = UsbHotplugWatcher::Start(mainWindow))
        hotplug = std::make_unique<THotplugNotifier>(std::move(watcher));
#endif
    // On the simulated bus, a menu that plugs in devices of every kind and
    // unplugs them; no such menu on any other backend.
    TDemoMenu::Install(mainWindow, backend.Simulated);
    if (SimulatedBus* bus = backend.Simulated) {
        bus->SetChangeSink(&mainWindow);
        // Plugged in on the worker, the only thread that touches the bus.
        QTimer::singleShot(DemoPlugDelayMs, &mainWindow, [bus, &mainWindow] {
            mainWindow.Controller().RunOnWorker([bus] { PlugDemoLateDevice(*bus); });
        });
    }

    mainWindow.show();
    const int exitCode = application.exec();
    // The worker may still run a demo job that reads the bus's change sink:
    // it is stopped and joined before the sink goes.
    mainWindow.Controller().Shutdown();
    if (backend.Simulated != nullptr)
        backend.Simulated->SetChangeSink(nullptr);
    frmHowTo = nullptr;
    frmAbout = nullptr;
    frmMain = nullptr;
    return exitCode;
}
