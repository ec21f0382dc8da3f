// Renders the main window into a PNG file.  Used where there is no display
// to open the window on (run it with QT_QPA_PLATFORM=offscreen), and for
// the pictures in docs/ (make screenshots).
//
//   korvel-window-shot [--station | --states | --batch] <file.png>
//
// Without a mode: the window as it looks on start (on the simulated bus,
// with the demo's menu, as the program has it there).  The modes plug devices
// in from that menu (simulator backend only), and run with the program's
// own quiet time, so they take a few seconds:
//
// --station: station mode turned on and four devices plugged in, one after
// another, each once the journal has its line for the one before: one that
// needs the rewrite, one already in order, a counterfeit that keeps no
// write, and one more that needs the rewrite.  The journal's times differ
// as a technician's would.
//
// --states: the demo's devices with one of every state: besides the demo
// bus's own, one whose product id was erased (its raw serial in hex), one
// that cannot be rewritten, and one rewritten whose port would not cycle,
// which needs replugging (its row focused).
//
// --batch: the batch's progress window over the main window, while the
// devices that need the rewrite are rewritten, three of them slow to come
// back from their port cycle: taken while one of those is awaited.

#include "app/TDemoMenu.h"
#include "app/TProgram.h"
#include "device/account/RowState.h"
#include "device/backends/Backend.h"
#include "device/backends/DemoBus.h"
#include "device/texts/CoreTexts.h"
#include "ui/TDeviceListModel.h"
#include "ui/TfrmBatchConfirm.h"
#include "ui/TfrmBatchProgress.h"
#include "ui/TfrmBatchReport.h"
#include "ui/TfrmMain.h"
#include "ui/WindowTexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>

namespace {

// How long a device may take to get its journal line: the quiet time, the
// rewrite and the wait for the device's return, with room to spare.
constexpr int JournalLineDeadlineMs = 15000;

int JournalLines(TfrmMain& window) {
    return static_cast<int>(window.Controller().StationJournal().Lines().size());
}

int Rows(const TfrmMain& window) {
    return window.lvDevices->model()->rowCount();
}

// What a row shows, by the core's word on it.
int RowKind(const TfrmMain& window, int row) {
    return window.lvDevices->model()->index(row, 0).data(TDeviceListModel::RowKindRole).toInt();
}

// Runs the window until `done` holds, or `ms` have passed.
template <class Done> bool RunUntil(Done done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Plugs a device of `kind` in from the demo's menu, as the user does.
void Plug(TDemoMenu& menu, DemoKind kind) {
    menu.PlugActions.at(static_cast<qsizetype>(kind))->trigger();
}

// Plugs a device of `kind` in and runs the window until the journal has one
// more line.
bool PlugAndAwaitLine(TDemoMenu& menu, TfrmMain& window, DemoKind kind) {
    const int before = JournalLines(window);
    Plug(menu, kind);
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

// Runs the window a moment: the refresh after the last change, and the
// paint of what it shows.
void Linger() {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Plugs devices of `kinds` in at the end of the bus and runs the window
// until it lists them and is idle.
bool PlugAndAwaitRows(TDemoMenu& menu, TfrmMain& window, std::initializer_list<DemoKind> kinds) {
    const int rows = Rows(window) + static_cast<int>(kinds.size());
    for (const DemoKind kind : kinds)
        Plug(menu, kind);
    return RunUntil([&] { return Rows(window) == rows && !window.Busy(); }, JournalLineDeadlineMs);
}

// Answers the message box that waits for the user, if one does, with OK.
void AnswerBox() {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
        if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            ok->click();
}

std::optional<QPixmap> RunStation(TDemoMenu& menu, TfrmMain& window) {
    TurnStationModeOn(window);
    if (!window.actAutoReburn->isChecked())
        return std::nullopt;
    const DemoKind arrivals[] = {DemoKind::NeedsRewrite, DemoKind::InOrder, DemoKind::Counterfeit,
                                 DemoKind::NeedsRewrite};
    for (const DemoKind kind : arrivals)
        if (!PlugAndAwaitLine(menu, window, kind))
            return std::nullopt;
    Linger();
    return window.grab();
}

std::optional<QPixmap> RunStates(TDemoMenu& menu, TfrmMain& window) {
    if (!PlugAndAwaitRows(
            menu, window,
            {DemoKind::ProductErased, DemoKind::CannotBeRewritten, DemoKind::NoPortCycle}))
        return std::nullopt;
    // The last one rewritten with F9, its message about replugging
    // answered.
    const int last = Rows(window) - 1;
    window.lvDevices->setCurrentIndex(window.lvDevices->model()->index(last, 0));
    window.actReburnDevice->trigger();
    if (!RunUntil(
            [&] {
                AnswerBox();
                return !window.Busy() && QApplication::activeModalWidget() == nullptr &&
                       window.lvDevices->currentIndex().row() == last &&
                       RowKind(window, last) == static_cast<int>(RowState::Kind::NeedsReplug);
            },
            JournalLineDeadlineMs))
        return std::nullopt;
    Linger();
    return window.grab();
}

std::optional<QPixmap> RunBatch(TDemoMenu& menu, TfrmMain& window) {
    if (!PlugAndAwaitRows(menu, window,
                          {DemoKind::SlowToReturn, DemoKind::SlowToReturn, DemoKind::SlowToReturn}))
        return std::nullopt;
    const int secondSlow = Rows(window) - 2;
    window.actSelectNeedingRewrite->trigger();
    window.actReburnDevice->trigger();
    // The confirmation opens without waiting: answered once it shows.
    TfrmBatchProgress* progress = nullptr;
    if (!RunUntil(
            [&] {
                if (auto* confirm =
                        qobject_cast<TfrmBatchConfirm*>(QApplication::activeModalWidget()))
                    confirm->btnReburn->click();
                progress = window.findChild<TfrmBatchProgress*>();
                return progress != nullptr && progress->isVisible() &&
                       RowKind(window, secondSlow) ==
                           static_cast<int>(RowState::Kind::Reconnecting);
            },
            3 * JournalLineDeadlineMs))
        return std::nullopt;
    Linger();
    // The progress window where it stands over the main window, framed.
    QPixmap shot = window.grab();
    {
        QPainter painter(&shot);
        const QPoint at = progress->mapToGlobal(QPoint()) - window.mapToGlobal(QPoint());
        painter.drawPixmap(at, progress->grab());
        painter.setPen(QColor(96, 96, 96));
        painter.drawRect(QRect(at, progress->size()).adjusted(-1, -1, 0, 0));
    }
    // The batch stopped after the device under way, its report closed, so
    // that the bus is at rest before the program ends.
    window.Controller().CancelBatch();
    RunUntil(
        [&] {
            if (auto* report = qobject_cast<TfrmBatchReport*>(QApplication::activeModalWidget()))
                report->btnClose->click();
            return !window.Busy() && QApplication::activeModalWidget() == nullptr;
        },
        3 * JournalLineDeadlineMs);
    return shot;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const struct {
        const char* Flag;
        std::optional<QPixmap> (*Run)(TDemoMenu&, TfrmMain&);
    } modes[] = {{"--station", RunStation}, {"--states", RunStates}, {"--batch", RunBatch}};
    const char* flag = nullptr;
    std::optional<QPixmap> (*run)(TDemoMenu&, TfrmMain&) = nullptr;
    for (const auto& mode : modes)
        if (argc == 3 && std::strcmp(argv[1], mode.Flag) == 0) {
            flag = mode.Flag;
            run = mode.Run;
        }
    if (argc != 2 && run == nullptr) {
        std::fprintf(stderr, "usage: %s [--station | --states | --batch] <file.png>\n", argv[0]);
        return 2;
    }
    const char* file = argv[argc - 1];
    Backend backend = OpenBackend();
    if (!backend.Api) {
        std::fprintf(stderr, "%s\n", backend.Error.c_str());
        return 1;
    }
    if (run != nullptr && backend.Simulated == nullptr) {
        std::fprintf(stderr,
                     "%s plugs devices in on the simulated bus: run it with "
                     "KORVEL_USB_BACKEND=simulator\n",
                     flag);
        return 2;
    }

    // As the program has it: the demo's menu on the simulated bus.
    TProgram::Parts parts{backend.Access, backend.Simulated, backend.Name};
    parts.ListenForChanges = false;
    TProgram program(*backend.Api, parts);
    TfrmMain& mainWindow = program.MainWindow();
    TDemoMenu* menu = program.DemoMenu();
    mainWindow.show();
    // The first scan runs on the window's worker: the shot waits for it.
    RunUntil([&] { return !mainWindow.Busy(); }, JournalLineDeadlineMs);
    QApplication::processEvents();
    std::optional<QPixmap> shot;
    if (run != nullptr) {
        shot = run(*menu, mainWindow);
    } else {
        shot = mainWindow.grab();
    }
    if (!shot) {
        std::fprintf(stderr, "%s: the window did not come to show what it should\n", flag);
        return 1;
    }
    const bool saved = shot->save(QString::fromLocal8Bit(file), "PNG");
    if (!saved) {
        std::fprintf(stderr, "could not write %s\n", file);
        return 1;
    }
    return 0;
}
