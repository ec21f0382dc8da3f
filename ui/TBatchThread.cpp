#include "ui/TBatchThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <exception>
#include <thread>

TBatchThread::TBatchThread(BatchSink& window, QObject* parent) : QObject(parent), FWindow(window) {}

BatchReport TBatchThread::Run(BatchRewrite& batch) {
    Q_ASSERT(QThread::currentThread() == thread());
    BatchReport report;
    std::exception_ptr failure;
    QEventLoop loop;
    std::thread worker([&] {
        try {
            report = batch.Run(*this);
        } catch (...) {
            failure = std::current_exception();
        }
        // Posted after the last step, so it reaches the GUI thread after it.
        QMetaObject::invokeMethod(
            this, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec();
    // The loop also ends early when the application quits: the device under
    // way is finished all the same, as a batch never stops in the middle of
    // one.  The thread only ever posts to this one, never waits for it, so
    // the join cannot hang on it.
    worker.join();
    // Whatever the loop did not handle yet, before the objects it refers to
    // are gone.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (failure)
        std::rethrow_exception(failure);
    return report;
}

bool TBatchThread::CancelRequested() {
    return FWindow.CancelRequested();
}

// The steps are copied into what is posted: the batch goes on meanwhile.
void TBatchThread::DeviceStarting(std::size_t position, std::size_t count,
                                  const DeviceEntry& device) {
    QMetaObject::invokeMethod(
        this, [this, position, count, device] { FWindow.DeviceStarting(position, count, device); },
        Qt::QueuedConnection);
}

void TBatchThread::DeviceDone(std::size_t position, std::size_t count,
                              const BatchOutcome& outcome) {
    QMetaObject::invokeMethod(
        this, [this, position, count, outcome] { FWindow.DeviceDone(position, count, outcome); },
        Qt::QueuedConnection);
}
