#include "app/TDemoMenu.h"

#include "device/controller/DeviceController.h"
#include "ui/TfrmMain.h"
#include "ui/WindowTexts.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

// The menu's own; its peers are in DemoTexts.
constexpr const char* PlugProductErased = "Подключить: &код изделия стёрт драйвером";

const char* PlugCaption(DemoKind kind) {
    switch (kind) {
    case DemoKind::NeedsRewrite:
        return DemoTexts::PlugNeedsRewrite;
    case DemoKind::InOrder:
        return DemoTexts::PlugInOrder;
    case DemoKind::Counterfeit:
        return DemoTexts::PlugCounterfeit;
    case DemoKind::LosesWritesAtCycle:
        return DemoTexts::PlugLosesWritesAtCycle;
    case DemoKind::CannotBeRewritten:
        return DemoTexts::PlugCannotBeRewritten;
    case DemoKind::NoPortCycle:
        return DemoTexts::PlugNoPortCycle;
    case DemoKind::SlowToReturn:
        return DemoTexts::PlugSlowToReturn;
    case DemoKind::HeldElsewhere:
        return DemoTexts::PlugHeldElsewhere;
    case DemoKind::ProductErased:
        return PlugProductErased;
    }
    return "";
}

} // namespace

TDemoMenu* TDemoMenu::Install(TfrmMain& window, DeviceController& controller,
                              SimulatedBus& simulated) {
    return new TDemoMenu(window, controller, simulated);
}

TDemoMenu::TDemoMenu(TfrmMain& window, DeviceController& controller, SimulatedBus& bus)
    : QObject(&window), FWindow(window), FController(controller), FBus(bus) {
    setObjectName(QStringLiteral("DemoMenu"));
    miDemo = new QMenu(WindowText(DemoTexts::Menu), &window);
    miDemo->setObjectName(QStringLiteral("miDemo"));
    // Between the window's own menus and Help.
    window.menuBar()->insertMenu(window.miHelp->menuAction(), miDemo);
    for (const DemoKind kind : DemoKinds) {
        QAction* plug = miDemo->addAction(WindowText(PlugCaption(kind)));
        connect(plug, &QAction::triggered, this, [this, kind] { Plug(kind); });
        PlugActions << plug;
    }
    miDemo->addSeparator();
    actUnplugFocused = miDemo->addAction(WindowText(DemoTexts::UnplugFocused));
    actUnplugFocused->setObjectName(QStringLiteral("actUnplugFocused"));
    connect(actUnplugFocused, &QAction::triggered, this, &TDemoMenu::UnplugFocused);
    // Only while a row is selected or has the focus.
    const auto update = [this] {
        actUnplugFocused->setEnabled(FWindow.FocusedDevice().has_value() ||
                                     !FWindow.SelectedIds().empty());
    };
    update();
    connect(&window, &TfrmMain::ChoiceChanged, actUnplugFocused, update);
}

void TDemoMenu::Plug(DemoKind kind) {
    SimulatedBus* bus = &FBus;
    FController.RunOnWorker(
        [bus, device = MakeDemoDevice(kind, FPlugged++)] { bus->Plug(bus->Size(), device); });
}

void TDemoMenu::UnplugFocused() {
    // The selected devices, as the item says; the focused one where the
    // user cleared the selection.
    std::vector<DeviceEntry> devices = FWindow.SelectedDevices();
    if (devices.empty())
        if (const std::optional<DeviceEntry> focused = FWindow.FocusedDevice())
            devices.push_back(*focused);
    if (devices.empty())
        return;
    SimulatedBus* bus = &FBus;
    // Found on the bus in the worker's turn: by then a device under way
    // is back from its port cycle, or gone.
    FController.RunOnWorker([bus, devices = std::move(devices)] {
        for (const DeviceEntry& device : devices)
            if (const std::optional<std::size_t> at = FindOnBus(*bus, device))
                bus->Unplug(*at);
    });
}
