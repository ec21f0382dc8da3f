#pragma once
#include "device/D2xxApi.h"
#include "device/DeviceChangeSink.h"
#include "device/DeviceScan.h"
#include "device/Journal.h"
#include "device/MessageSink.h"
#include "device/StationMode.h"
#include "device/backends/AccessAudit.h"

#include <QMainWindow>
// Q_OS_WIN comes with the Qt header above.
#ifdef Q_OS_WIN
#include "device/watch/UsbDeviceNotification.h"
#endif

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class DeviceReturn;
struct BatchReport;
class QAction;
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

// The program's window: lists the family's devices, rewrites the selected
// one, or after asking the selected ones as a batch, and sums up the last
// rewrite in the status bar.  A single rewrite runs on the GUI thread and
// blocks the window while its device calls run, its messages shown as they
// come.  A batch's device calls run on a thread of their own, one device at
// a time, so that its progress window keeps answering; nothing else reaches
// the backend meanwhile.
//
// Device watchers tell it when devices may have been plugged in or out;
// once the bus has been quiet for tmrRefresh's interval, or at the latest
// tmrRefreshLimit's interval after the first event, it refreshes the list,
// never in the middle of a rewrite or a batch.  Every refresh keeps the
// rows of the devices that were selected, where it can tell those rows.
class TfrmMain : public QMainWindow, public DeviceChangeSink, private MessageSink {
    Q_OBJECT

public:
    explicit TfrmMain(D2xxApi& d2xx, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The information windows are created after this one; start-up hands
    // them in.  Either may stay null, and then its command does nothing.
    void SetAboutWindow(QDialog* about) { FAboutWindow = about; }
    void SetHowToWindow(QDialog* howTo) { FHowToWindow = howTo; }
    // What the backend knows of devices the user may not open; may stay null.
    void SetAccessAudit(const AccessAudit* audit) { FAccessAudit = audit; }

    // A watcher's word: (re)starts the wait for a quiet bus.  Safe on any
    // thread: a backend may tell of a port it cycled in a batch's thread.
    void DevicesMayHaveChanged() override;

    // The device count of the last successful scan (every D2XX device).
    std::int32_t DeviceCount() const { return FDeviceCount; }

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
#ifdef Q_OS_WIN
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
#endif

private:
    // A rewrite or a refresh under way, while it lives; a watcher's
    // refresh that comes due meanwhile runs after the last one ends.
    class Busy;

    void FormShow();
    // Scans again and lists what it found; `keepUnchanged`: devices at the
    // place where the last scan read them are not read again, where the
    // backend tells places.
    void RefreshList(bool keepUnchanged);
    void RefreshWhenQuiet();
    // DevicesMayHaveChanged on the GUI thread, where the timers live.
    void NoteDeviceChange();
    // The selected rows, in list order.
    QList<QTreeWidgetItem*> SelectedRows() const;
    // The device a row was listed from, as a rewrite checks it.
    const DeviceEntry& ListedDevice(QTreeWidgetItem& row) const;
    void ReburnDevices(const std::vector<DeviceEntry>& devices);
    // Station mode: rewrites the next device that arrived, if the mode is
    // on and nothing else is under way, then looks for the next one.
    void RewriteNextArrival();
    void AddJournalLine(const DeviceEntry& device, const std::string& what);
    void ShowStationEvents(const std::vector<StationMode::Event>& events);
    // A command given while an automatic rewrite runs: run once it is done.
    bool DeferWhileBusy(QAction* action);
    // Waits for devices whose ports were cycled after their rewrite, at most
    // tmrReturnWait's interval from the cycle (`waitedMs` ago), the window
    // painting and taking no command meanwhile: each one's entry as it came
    // back, none for one not back.
    // `blockCommands`: the user's input is swallowed meanwhile; otherwise a
    // command given waits for the end (DeferWhileBusy).
    std::vector<std::optional<DeviceEntry>> WaitForReturns(DeviceReturn& awaited, qint64 waitedMs,
                                                           bool blockCommands = true);
    void AwaitBatchReturns(BatchReport& report, const ScanResult& listed, qint64 sinceLastCycleMs);
    // What the last scan read, as far as the list still shows it.
    ScanResult ListedScan() const;
    void CreateActions();
    void CreateMenu();
    void CreateToolBar();
    void CreateList();
    void CreateJournal();
    void CreateStatusBar();
    void ShowCountWarning();
    void ShowAccessNotice();
    void ShowMessage(const std::string& text) override;
#ifdef Q_OS_WIN
    void FollowNativeWindow();
#endif

    D2xxApi& FD2xx;
    std::int32_t FDeviceCount = 0;
    QDialog* FAboutWindow = nullptr;
    QDialog* FHowToWindow = nullptr;
    const AccessAudit* FAccessAudit = nullptr;
    bool FAccessNoticeShown = false;
    std::optional<ScanResult> FLastScan;
    // What the scan read of each row's device, row for row: kept while a
    // rewrite drops FLastScan, as the rows stay in sight.
    std::vector<DeviceEntry> FListed;
    int FBusy = 0;
    bool FRefreshDue = false;
    // Whether the last refresh was asked for by a scan that met indexes
    // shifting, so that the next such scan asks for no more.
    bool FShiftRescan = false;
    // The selected device left the list and the user has not chosen since:
    // no row is selected for them.
    bool FSelectionDropped = false;
    bool FFilling = false;
    // While a rewritten device is awaited: the timer of the next look.
    QTimer* FReturnTick = nullptr;
    StationMode FStation;
    Journal FJournal;
    std::vector<QAction*> FDeferred;
#ifdef Q_OS_WIN
    // Set once the window asked for notifications, at its first show.
    bool FListening = false;
    std::unique_ptr<UsbDeviceNotification> FUsbNotification;
#endif
};

// The one main window, set by start-up.
extern TfrmMain* frmMain;
