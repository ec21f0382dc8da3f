#pragma once
#include "device/rewrite/BatchSink.h"

#include <QDialog>

#include <atomic>

class QCloseEvent;
class QLabel;
class QProgressBar;
class QPushButton;

// Shows a batch of rewrites under way: "N из M", the device being
// rewritten and a progress bar.  "Отмена", Escape or closing the window
// asks the batch to stop before its next device, and the window says so at
// once (CancelAsked); the caller closes the window when the batch has ended
// (Finish).  The window is modal but runs no event loop of its own: the
// batch runs on the controller's worker, and each step reaches the window
// on the GUI thread while the application's loop keeps it painting and
// answering.  The hourglass shows while a device is being rewritten.
class TfrmBatchProgress : public QDialog, public BatchSink {
    Q_OBJECT

public:
    explicit TfrmBatchProgress(QWidget* parent = nullptr);
    ~TfrmBatchProgress() override;

    // Shows the window for a batch of `count` devices.
    void Start(std::size_t count);

    // Safe on any thread: the batch asks it on its own, between devices.
    bool CancelRequested() override;
    void DeviceStarting(std::size_t position, std::size_t count,
                        const DeviceEntry& device) override;
    void DeviceDone(std::size_t position, std::size_t count, const BatchOutcome& outcome) override;

    // The batch has ended: the window closes.
    void Finish();

    void reject() override;

signals:
    // The user asked to stop, once.
    void CancelAsked();

public:
    QLabel* lblCount;
    QLabel* lblDevice;
    // Hidden until the user cancels.
    QLabel* lblStopping;
    QProgressBar* pbProgress;
    QPushButton* btnCancel;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void AskToCancel();

    std::atomic<bool> FCancelAsked = false;
    bool FHourglass = false;
    bool FFinished = false;
};
