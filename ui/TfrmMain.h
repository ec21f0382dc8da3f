#pragma once
#include "device/D2xxApi.h"
#include "device/DeviceChangeSink.h"
#include "device/DeviceScan.h"
#include "device/Journal.h"
#include "device/backends/AccessAudit.h"
#include "device/controller/ControllerView.h"
#include "device/controller/DeviceController.h"

#include <QMainWindow>
// Q_OS_WIN comes with the Qt header above.
#ifdef Q_OS_WIN
#include "device/watch/UsbDeviceNotification.h"
#endif

#include <cstdint>
#include <functional>
#include <memory>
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
class QTreeWidget;
class QTreeWidgetItem;
class TfrmBatchProgress;

// The program's window: lists the family's devices, rewrites the selected
// one, or after asking the selected ones as a batch, and sums up the last
// rewrite in the status bar.  It only shows: every command's flow and every
// device call belong to its DeviceController, whose worker thread does the
// device work while the window goes on painting and answering.  The
// controller tells it what happens (ControllerView); its message boxes and
// windows open without an event loop of their own.
//
// Device watchers tell it when devices may have been plugged in or out;
// once the bus has been quiet for tmrRefresh's interval, or at the latest
// tmrRefreshLimit's interval after the first event, the controller reads
// the bus again, in its turn.  Every refresh keeps the rows of the devices
// that were selected, where it can tell those rows.
class TfrmMain : public QMainWindow, public DeviceChangeSink, private ControllerView {
    Q_OBJECT

public:
    explicit TfrmMain(D2xxApi& d2xx, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The information windows are created after this one; start-up hands
    // them in.  Either may stay null, and then its command does nothing.
    void SetAboutWindow(QDialog* about) { FAboutWindow = about; }
    void SetHowToWindow(QDialog* howTo) { FHowToWindow = howTo; }
    // What the backend knows of devices the user may not open; may stay null.
    void SetAccessAudit(const AccessAudit* audit) { FController.SetAccessAudit(audit); }

    // A watcher's word: (re)starts the wait for a quiet bus, and has a
    // device awaited after its port cycle looked for at once.  Safe on any
    // thread: the backend tells of a port it cycled on the worker.
    void DevicesMayHaveChanged() override;

    // The device count of the last successful scan (every D2XX device).
    std::int32_t DeviceCount() const { return FDeviceCount; }
    // Whether the controller has device work under way or waiting.
    bool Busy() const { return FController.Busy(); }
    DeviceController& Controller() { return FController; }

    QAction* actRefresh;
    QAction* actReburnDevice;
    QAction* actSelectNeedingRewrite;
    QAction* actAutoReburn;
    QAction* actStop;
    QAction* actHelpAbout;
    QAction* actHelpHowTo;
    QAction* actUpdateControls;

    QMenu* miDevices;
    QMenu* miHelp;
    QFrame* pnlToolBar;
    QWidget* ToolBar1;
    QTreeWidget* lvDevices;
    // Station mode's journal, under the list: hidden until the mode is
    // first turned on, then shown until the program closes.
    QWidget* pnlJournal;
    QPlainTextEdit* memJournal;
    QStatusBar* sbrStatus;
    QLabel* pnlStatus0;
    QLabel* pnlStatus1;
    QTimer* tmrRefresh;
    QTimer* tmrRefreshLimit;
    // Its interval is how long a device cycled after its rewrite is waited
    // for; it never runs.
    QTimer* tmrReturnWait;

public slots:
    void actRefreshExecute();
    void actReburnDeviceExecute();
    void actSelectNeedingRewriteExecute();
    void actAutoReburnExecute(bool checked);
    void actStopExecute();
    void actHelpAboutExecute();
    void actHelpHowToExecute();
    void actUpdateControlsExecute();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
#ifdef Q_OS_WIN
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
#endif

private:
    // ControllerView: on the GUI thread, each returns at once.
    void StateChanged(ControllerState state) override;
    void ListScanned(const ScanResult& result, ListChange change,
                     std::uint32_t withoutAccess) override;
    void CountFailed(std::function<void()> answered) override;
    void DeviceActive(const DeviceEntry& device, DeviceActivity activity) override;
    void DeviceBack(const DeviceEntry& listed, const DeviceEntry& now) override;
    void ShowMessage(const std::string& text, std::function<void()> answered) override;
    void RewriteDone(bool succeeded) override;
    void BatchStarted(std::size_t count) override;
    void BatchDeviceStarting(std::size_t position, std::size_t count,
                             const DeviceEntry& device) override;
    void BatchDeviceDone(std::size_t position, std::size_t count,
                         const BatchOutcome& outcome) override;
    void BatchFinished(const BatchReport& report, std::function<void()> closed) override;
    void StationEvents(const std::vector<StationMode::Event>& events,
                       const std::string& counts) override;
    void Stopped() override;

    void FormShow();
    void RefreshWhenQuiet();
    // DevicesMayHaveChanged on the GUI thread, where the timers live.
    void NoteDeviceChange();
    // The selected rows, in list order.
    QList<QTreeWidgetItem*> SelectedRows() const;
    // The device a row was listed from, as a rewrite checks it.
    const DeviceEntry& ListedDevice(QTreeWidgetItem& row) const;
    // The row of a listed device, by place and identity; null when none.
    QTreeWidgetItem* RowOf(const DeviceEntry& device) const;
    void AddJournalLine(const DeviceEntry& device, const std::string& what);
    void CreateActions();
    void CreateMenu();
    void CreateToolBar();
    void CreateList();
    void CreateJournal();
    void CreateStatusBar();
    void ShowAccessNotice(std::uint32_t withoutAccess);
    // Opens `dialog` modal over the application, without waiting for it;
    // while a box waits for the user, the arrow shows over the hourglass.
    void OpenModal(QDialog* dialog, bool pausesHourglass);
    void UpdateHourglass();
#ifdef Q_OS_WIN
    void FollowNativeWindow();
#endif

    std::int32_t FDeviceCount = 0;
    QDialog* FAboutWindow = nullptr;
    QDialog* FHowToWindow = nullptr;
    bool FAccessNoticeShown = false;
    // What the scan read of each row's device, row for row.
    std::vector<DeviceEntry> FListed;
    // The selected device left the list and the user has not chosen since:
    // no row is selected for them.
    bool FSelectionDropped = false;
    bool FFilling = false;
    Journal FJournal;
    TfrmBatchProgress* FProgress = nullptr;
    // Boxes open that wait for the user, and whether the hourglass is on.
    int FWaitingBoxes = 0;
    bool FHourglass = false;
    // Set once the controller has stopped after the user chose to close.
    bool FMayClose = false;
    QDialog* FCloseQuestion = nullptr;
#ifdef Q_OS_WIN
    // Set once the window asked for notifications, at its first show.
    bool FListening = false;
    std::unique_ptr<UsbDeviceNotification> FUsbNotification;
#endif
    // Last, so that it is stopped first: the worker's posts name this window.
    DeviceController FController;
};

// The one main window, set by start-up.
extern TfrmMain* frmMain;
