#pragma once
#include "device/controller/ControllerView.h"
#include "device/controller/DeviceController.h"
#include "device/scan/DeviceScan.h"
#include "device/state/DeviceKind.h"
#include "ui/TDetailsPanel.h"
#include "ui/TJournalPanel.h"

#include <QList>
#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QCloseEvent;
class QDialog;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QMenu;
class QShowEvent;
class QStatusBar;
class QTimer;
class QTreeView;
class QSplitter;
class TDeviceListModel;
class TModalWindows;
class TfrmBatchProgress;

// The program's window: lists the family's devices, rewrites the selected
// one, or after asking the selected ones as a batch, and sums up the last
// rewrite in the status bar.  Under the list, the focused row's details;
// under them, once station mode has been on, its journal.  It only shows: every command's flow and
// every device call belong to its DeviceController, whose worker thread does the device work while
// the window goes on painting and answering.  The controller tells it what happens
// (ControllerView); its message boxes and windows open without an event loop of their own.
//
// The program composes it over its controller, which it attaches itself
// to as its view.  Every refresh keeps the rows of the devices that were
// selected, where it can tell those rows.
class TfrmMain : public QMainWindow, private ControllerView {
    Q_OBJECT

public:
    explicit TfrmMain(DeviceController& controller, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The information windows are created after this one; start-up hands
    // them in.  Either may stay null, and then its command does nothing.
    void SetAboutWindow(QDialog* about) { FAboutWindow = about; }
    void SetHowToWindow(QDialog* howTo) { FHowToWindow = howTo; }
    // The backend's name, for the head of a saved journal.
    void SetBackendName(const QString& name) { FBackendName = name; }
    // Every modal window opens through here.
    TModalWindows& ModalWindows() { return *FModals; }

    // The device count of the last successful scan (every D2XX device).
    std::int32_t DeviceCount() const { return FDeviceCount; }
    // Whether the controller has device work under way or waiting.
    bool Busy() const { return FController.Busy(); }
    DeviceController& Controller() { return FController; }
    // The focused row's device as the last scan listed it; none without one.
    std::optional<DeviceEntry> FocusedDevice() const;
    // The selected rows' devices, and their ids, in list order.
    std::vector<DeviceEntry> SelectedDevices() const;
    std::vector<DeviceId> SelectedIds() const;

    QAction* actRefresh;
    QAction* actReburnDevice;
    QAction* actSelectNeedingRewrite;
    // Enabled while the focused row's device has its product id erased.
    QAction* actRestoreProduct;
    QAction* actAutoReburn;
    QAction* actStop;
    QAction* actHelpAbout;
    QAction* actHelpHowTo;
    QAction* actCopyJournal;
    QAction* actSaveJournal;
    // F10: the menu bar's first menu, for a keyboard without Alt at hand.
    QAction* actMenuBar;
    QAction* actUpdateControls;

    QMenu* miDevices;
    QMenu* miHelp;
    QFrame* pnlToolBar;
    QWidget* ToolBar1;
    QTreeView* lvDevices;
    // The list, the details and the journal, in the room the user gives
    // each, for the run only.
    QSplitter* splMain;
    // The focused row's details, under the list: what the row's tooltip
    // says, its ports and its last rewrite in this run.
    TDetailsPanel* pnlDetails;
    QLabel* lblDetails;
    QPlainTextEdit* memDetails;
    // Station mode's journal, under the details: hidden until the mode is
    // first turned on, then shown until the program closes.  Its caption
    // says while the mode is on, with station mode's counts.
    TJournalPanel* pnlJournal;
    QLabel* lblJournal;
    QPlainTextEdit* memJournal = nullptr;
    QStatusBar* sbrStatus;
    // The device count; the job under way, else the last rewrite's outcome.
    QLabel* pnlStatus0 = nullptr;
    QLabel* pnlStatus1 = nullptr;
    // Ticks each second of a wait for a device after its port cycle, for the
    // seconds left in the status bar.
    QTimer* tmrCountdown = nullptr;

signals:
    // The selected rows or the focused one changed.
    void ChoiceChanged();

public slots:
    void actRefreshExecute();
    void actReburnDeviceExecute();
    void actSelectNeedingRewriteExecute();
    void actRestoreProductExecute();
    void actAutoReburnExecute(bool checked);
    void actStopExecute();
    void actHelpAboutExecute();
    void actHelpHowToExecute();
    void actCopyJournalExecute();
    void actSaveJournalExecute();
    void actUpdateControlsExecute();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // ControllerView: on the GUI thread, each returns at once.
    void StateChanged(ControllerState state) override;
    void ListScanned(const ScanResult& result, const std::vector<DeviceEntry>& before,
                     ListChange change, std::uint32_t withoutAccess) override;
    void CountFailed(std::function<void()> answered) override;
    void DeviceActive(const DeviceEntry& device, DeviceActivity activity) override;
    void DeviceBack(const DeviceEntry& listed, const DeviceEntry& now) override;
    void ShowMessage(const std::string& text, std::function<void()> answered) override;
    void RewriteDone(bool succeeded) override;
    void StatusChanged() override;
    void BatchStarted(std::size_t count) override;
    void BatchDeviceStarting(std::size_t position, std::size_t count,
                             const DeviceEntry& device) override;
    void BatchDeviceDone(std::size_t position, std::size_t count,
                         const BatchOutcome& outcome) override;
    void BatchFinished(const BatchReport& report, std::function<void()> closed) override;
    void StationEvents(const std::vector<StationMode::Event>& events,
                       const std::string& counts) override;
    void StationTurned(bool on, const std::string& counts) override;
    void Stopped() override;

    void FormShow();
    // The focused device's kind as read; none without a focused row.
    std::optional<DeviceKind> FocusedKind() const;
    // A device's row and, where it is the focused one, the details, drawn
    // again from the account.
    void ShowDevice(DeviceId id);
    // Asks which product a device whose product id was erased is, and has
    // it restored once the user chose.
    void AskRestore(const DeviceEntry& device);
    // Shows the identity kept from before a write cut short, and has the
    // device rewritten with it once the user said so.
    void AskFinishCutWrite(const DeviceEntry& device);
    // The journal's lines and caption, as the controller's journal has them.
    void ShowJournal();
    // The journal's room as station mode was turned on or off, from the
    // panels' sizes before.
    void FitJournal(bool station, const QList<int>& before);
    // The status bar's second panel, as the controller says.
    void ShowStatus();
    // Asks for a file and writes the journal to it; `done` hears whether it
    // was written, once the user has answered every box on the way.
    void SaveJournal(std::function<void(bool saved)> done);
    // Asked at exit while the journal has lines neither saved nor copied.
    // Once the controller has stopped there is no staying: no Cancel.
    void AskAboutJournal();
    void CreateActions();
    void CreateMenu();
    void CreateToolBar();
    void CreateList();
    // The description's column takes the list's width the others leave.
    void FitDescription();
    void CreateStatusBar();
    void ShowAccessNotice(std::uint32_t withoutAccess);
    // The count's tooltip: how many are listed, and why the others are not.
    void ShowCountReasons(const ScanResult& result, std::uint32_t withoutAccess);

    // The focused row's details, told to a screen reader when they change.
    void UpdateDetails();
    // Opens `dialog` modal over the application, without waiting for it;
    // while it waits for the user, the arrow shows over the hourglass.
    // OpenModal's window goes when it is closed; ShowModal's is kept.
    void OpenModal(QDialog* dialog);
    void ShowModal(QDialog* dialog);
    void UpdateHourglass();

    std::int32_t FDeviceCount = 0;
    QDialog* FAboutWindow = nullptr;
    QDialog* FHowToWindow = nullptr;
    bool FAccessNoticeShown = false;
    // The selected device left the list and the user has not chosen since:
    // no row is selected for them.
    bool FSelectionDropped = false;
    bool FFilling = false;
    // Whether the user chose to exit without the journal's unkept lines.
    bool FJournalDismissed = false;
    QDialog* FJournalQuestion = nullptr;
    TfrmBatchProgress* FProgress = nullptr;
    TModalWindows* FModals;
    // Whether the hourglass is on.
    bool FHourglass = false;
    QString FBackendName;
    // The user has dragged the bars between the list, the details and the
    // journal: the room stays theirs.
    bool FRoomChosen = false;
    // The panels' sizes before station mode was last turned on.
    QList<int> FRoomBefore;
    // The user scrolled the list off its end: arrivals leave it where it is.
    bool FListScrolledAway = false;
    TDeviceListModel* FModel = nullptr;
    // Set once the controller has stopped after the user chose to close.
    bool FMayClose = false;
    QDialog* FCloseQuestion = nullptr;
    DeviceController& FController;
};

// The one main window, set by start-up.
extern TfrmMain* frmMain;
