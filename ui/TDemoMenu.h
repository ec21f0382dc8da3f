#pragma once
#include "device/backends/DemoBus.h"

#include <QList>
#include <QObject>

class QAction;
class QMenu;
class TfrmMain;

// The "Демо" menu, there only while the program runs on the simulated bus:
// it plugs in a device of each kind the demo knows, and unplugs the focused
// one, as a user would at a real bus, so that every state and every end of
// a rewrite can be tried.  The bus is touched on the window's worker alone,
// in its turn; the bus tells the window of each change as a watcher would.
class TDemoMenu : public QObject {
    Q_OBJECT

public:
    // The menu on `window`, which owns it, where `simulated` is the bus
    // the window runs on; null, and no menu, on any other backend.
    static TDemoMenu* Install(TfrmMain& window, SimulatedBus* simulated);

    QMenu* miDemo;
    // The "Подключить …" items, in DemoKinds' order.
    QList<QAction*> PlugActions;
    QAction* actUnplugFocused;

private:
    TDemoMenu(TfrmMain& window, SimulatedBus& bus);
    void Plug(DemoKind kind);
    void UnplugFocused();

    TfrmMain& FWindow;
    SimulatedBus& FBus;
    // How many devices the menu has plugged in: each gets its own serial
    // number and ports.
    int FPlugged = 0;
};
