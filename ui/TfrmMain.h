#pragma once
#include "device/AccessAudit.h"
#include "device/D2xxApi.h"
#include "device/MessageSink.h"

#include <QMainWindow>

#include <cstdint>

class QAction;
class QDialog;
class QFrame;
class QLabel;
class QMenu;
class QShowEvent;
class QStatusBar;
class QTreeWidget;

// The program's window: lists the family's devices, rewrites the focused
// one and sums up the last rewrite in the status bar.  Everything runs on
// the GUI thread; the device calls block the window while they run.
class TfrmMain : public QMainWindow, private MessageSink {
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

    // The device count of the last successful scan (every D2XX device).
    std::int32_t DeviceCount() const { return FDeviceCount; }

    QAction* actRefresh;
    QAction* actReburnDevice;
    QAction* actStop;
    QAction* actHelpAbout;
    QAction* actHelpHowTo;
    QAction* actUpdateControls;

    QMenu* miDevices;
    QMenu* miHelp;
    QFrame* pnlToolBar;
    QWidget* ToolBar1;
    QTreeWidget* lvDevices;
    QStatusBar* sbrStatus;
    QLabel* pnlStatus0;
    QLabel* pnlStatus1;

public slots:
    void actRefreshExecute();
    void actReburnDeviceExecute();
    void actStopExecute();
    void actHelpAboutExecute();
    void actHelpHowToExecute();
    void actUpdateControlsExecute();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void CreateActions();
    void CreateMenu();
    void CreateToolBar();
    void CreateList();
    void CreateStatusBar();
    void ShowCountWarning();
    void ShowAccessNotice();
    void ShowMessage(const std::string& text) override;

    D2xxApi& FD2xx;
    std::int32_t FDeviceCount = 0;
    QDialog* FAboutWindow = nullptr;
    QDialog* FHowToWindow = nullptr;
    const AccessAudit* FAccessAudit = nullptr;
    bool FAccessNoticeShown = false;
};

// The one main window, set by start-up.
extern TfrmMain* frmMain;
