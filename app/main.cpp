#include "app/QtTranslations.h"
#include "app/TProgram.h"
#include "device/backends/Backend.h"
#include "device/backends/DemoBus.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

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

    TProgram program(*backend.Api, {backend.Access, backend.Simulated, backend.Name});
    if (SimulatedBus* bus = backend.Simulated) {
        // Plugged in on the worker, the only thread that touches the bus.
        QTimer::singleShot(DemoPlugDelayMs, &program.MainWindow(), [bus, &program] {
            program.Controller().RunOnWorker([bus] { PlugDemoLateDevice(*bus); });
        });
    }

    program.MainWindow().show();
    return application.exec();
}
