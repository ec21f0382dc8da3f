// Renders the main window, as it looks on start, into a PNG file.  Used
// where there is no display to open the window on (run it with
// QT_QPA_PLATFORM=offscreen), and for the README's screenshots.
//
//   korvel-window-shot [--station] <file.png>
//
// --station (simulator backend only): the window once station mode has been
// turned on and four devices have been plugged in, one after another, each
// once the journal has its line for the one before: one that needs the
// rewrite, one already in order, a counterfeit that keeps no write, and
// one more that needs the rewrite.  It runs with the program's own quiet
// time, so it takes a few seconds, and the journal's times differ as a
// technician's would.

#include "device/FixedConfig.h"
#include "device/backends/Backend.h"
#include "device/backends/DemoBus.h"
#include "ui/TfrmMain.h"
#include "ui/WindowTexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// How long a device may take to get its journal line: the quiet time, the
// rewrite and the wait for the device's return, with room to spare.
constexpr int JournalLineDeadlineMs = 15000;

SimulatedDevice StationDevice(std::uint16_t productId, const char* description, std::string serial,
                              int port, bool inOrder) {
    DeviceConfig config = MakeDeviceConfig(0x0403, productId, "Korvel", description, serial);
    if (inOrder) {
        config.Data = RequiredSettings(productId);
        config.Data.VendorId = 0x0403;
        config.Data.ProductId = productId;
    }
    SimulatedDevice device = MakeSimulatedDevice(config);
#ifdef _WIN32
    device.SerialPort = "COM" + std::to_string(port + 3);
#else
    device.SerialPort = "ttyUSB" + std::to_string(port);
#endif
    device.UsbPort = "1-3." + std::to_string(port);
    return device;
}

int JournalLines(const TfrmMain& window) {
    return static_cast<int>(
        window.memJournal->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
}

// Runs the window until `done` holds, or `ms` have passed.
template <class Done> bool RunUntil(Done done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Plugs `device` in and runs the window until the journal has one more line.
bool PlugAndAwaitLine(SimulatedBus& bus, TfrmMain& window, SimulatedDevice device) {
    const int before = JournalLines(window);
    // On the worker, the only thread that touches the bus.
    window.Controller().RunOnWorker(
        [&bus, device = std::move(device)] { bus.Plug(bus.Size(), device); });
    return RunUntil([&] { return JournalLines(window) > before; }, JournalLineDeadlineMs);
}

// Turns station mode on as the user does, answering its question with
// "Включить"; the question opens without waiting, so the answer is given
// once it shows.
void TurnStationModeOn(TfrmMain& window) {
    window.actAutoReburn->trigger();
    RunUntil(
        [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box != nullptr)
                for (QAbstractButton* button : box->buttons())
                    if (button->text() == WindowText(MainTexts::TurnOn))
                        button->click();
            return window.actAutoReburn->isChecked();
        },
        JournalLineDeadlineMs);
}

bool RunStation(SimulatedBus& bus, TfrmMain& window) {
    bus.SetChangeSink(&window);
    TurnStationModeOn(window);
    if (!window.actAutoReburn->isChecked())
        return false;
    // Descriptions are the devices' own Windows-1251 bytes; each serial
    // number's last three bytes hold digits, one a nibble, as the family's
    // do.
    SimulatedDevice arrivals[] = {
        StationDevice(0xE37D, "Korvel K-Port USB",
                      std::string("KV\x31\x07"
                                  "D\x18\x29\x3A",
                                  8),
                      5, false),
        StationDevice(0xE3B0, "Korvel \xC0\xE4\xE0\xEF\xF2\xE5\xF0 USB-232",
                      std::string("KV\x05\x85"
                                  "B\x12\x4A\x56",
                                  8),
                      6, true),
        StationDevice(0xE378, "Korvel K-Link USB",
                      std::string("KV\x12\x35"
                                  "A\x61\x27\x93",
                                  8),
                      7, false),
        StationDevice(0xE37D, "Korvel K-Port USB",
                      std::string("KV\x31\x07"
                                  "D\x18\x2A\x13",
                                  8),
                      8, false),
    };
    arrivals[2].KeepsWrites = false; // a counterfeit
    bool all = true;
    for (SimulatedDevice& device : arrivals)
        all = all && PlugAndAwaitLine(bus, window, std::move(device));
    // The refresh after the last rewrite, and the paint of what it shows.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    bus.SetChangeSink(nullptr);
    return all;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const bool station = argc == 3 && std::strcmp(argv[1], "--station") == 0;
    if (argc != 2 && !station) {
        std::fprintf(stderr, "usage: %s [--station] <file.png>\n", argv[0]);
        return 2;
    }
    const char* file = argv[argc - 1];
    Backend backend = OpenBackend();
    if (!backend.Api) {
        std::fprintf(stderr, "%s\n", backend.Error.c_str());
        return 1;
    }
    if (station && backend.Simulated == nullptr) {
        std::fprintf(stderr, "--station plugs devices in on the simulated bus: run it with "
                             "KORVEL_USB_BACKEND=simulator\n");
        return 2;
    }

    TfrmMain mainWindow(*backend.Api);
    frmMain = &mainWindow;
    mainWindow.show();
    // The first scan runs on the window's worker: the shot waits for it.
    RunUntil([&] { return !mainWindow.Busy(); }, JournalLineDeadlineMs);
    QApplication::processEvents();
    if (station && !RunStation(*backend.Simulated, mainWindow)) {
        std::fprintf(stderr, "station mode did not journal the devices plugged in\n");
        frmMain = nullptr;
        return 1;
    }
    const bool saved = mainWindow.grab().save(QString::fromLocal8Bit(file), "PNG");
    frmMain = nullptr;
    if (!saved) {
        std::fprintf(stderr, "could not write %s\n", file);
        return 1;
    }
    return 0;
}
