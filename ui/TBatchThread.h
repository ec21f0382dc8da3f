#pragma once
#include "device/BatchRewrite.h"
#include "device/BatchSink.h"

#include <QObject>

#include <cstddef>

// Runs a batch of rewrites on a thread of its own, so that the GUI thread
// goes on handling its events while a device is written: the progress
// window paints, "Отмена" reacts, a screen reader gets its answers, and
// the system does not take the program for hung on a slow hub, where one
// device can take seconds.
//
// The batch goes one device at a time, as on the GUI thread.  Each step it
// reports is handed to the window's sink on the GUI thread, in order, as it
// comes.  The window's sink is asked CancelRequested on the batch's thread,
// between devices, so its answer has to be safe to read there.
//
// Nothing else may reach the backend while the batch runs: the caller sees
// to that (a modal progress window, its commands held, its refreshes
// deferred).
//
// It is a QObject as the GUI thread's end of the hand-over: what the
// batch's thread posts to it runs in the thread it lives in.
class TBatchThread : public QObject, private BatchSink {
public:
    explicit TBatchThread(BatchSink& window, QObject* parent = nullptr);

    // Runs the batch on the thread, handling the GUI thread's events until
    // it has ended and every step it reported has reached the window; then
    // its report.  Only on the GUI thread.
    BatchReport Run(BatchRewrite& batch);

private:
    // On the batch's thread.
    bool CancelRequested() override;
    void DeviceStarting(std::size_t position, std::size_t count,
                        const DeviceEntry& device) override;
    void DeviceDone(std::size_t position, std::size_t count, const BatchOutcome& outcome) override;

    BatchSink& FWindow;
};
