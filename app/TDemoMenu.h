#pragma once
#include "device/backends/DemoBus.h"

#include <QList>
#include <QObject>

class DeviceController;
class QAction;
class QMenu;
class TfrmMain;

// The "Демо" menu, there only while the program runs on the simulated bus:
// it plugs in a device of each kind the demo knows, and unplugs the focused
// one, as a user would at a real bus, so that every state and every end of
// a rewrite can be tried.  The bus is touched on the controller's worker
// alone, by command in its turn; the bus tells the controller of each
// change as a watcher would.
class TDemoMenu : public QObject {
    Q_OBJECT

public:
    // The menu on `window`, which owns it, where `simulated` is the bus
    // the controller runs on.
    static TDemoMenu* Install(TfrmMain& window, DeviceController& controller,
                              SimulatedBus& simulated);

    QMenu* miDemo;
    // The "Подключить …" items, in DemoKinds' order.
    QList<QAction*> PlugActions;
    QAction* actUnplugFocused;

private:
    TDemoMenu(TfrmMain& window, DeviceController& controller, SimulatedBus& bus);
    void Plug(DemoKind kind);
    void UnplugFocused();

    TfrmMain& FWindow;
    DeviceController& FController;
    SimulatedBus& FBus;
    // How many devices the menu has plugged in: each gets its own serial
    // number and ports.
    int FPlugged = 0;
};
