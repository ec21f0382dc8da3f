#include "app/TOwnerThread.h"

#include <QMetaObject>
#include <QTimer>

#include <utility>

TOwnerThread::TOwnerThread(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("OwnerThread"));
}

DeviceController::Poster TOwnerThread::Poster() {
    return [this](DeviceController::Job job) {
        QMetaObject::invokeMethod(this, std::move(job), Qt::QueuedConnection);
    };
}

DeviceController::DelayedPoster TOwnerThread::DelayedPoster() {
    // A coarse timer may fire up to a twentieth of its interval late, which
    // a plug-in's quiet time would feel.
    return [this](std::int64_t ms, DeviceController::Job job) {
        QTimer::singleShot(std::chrono::milliseconds(ms), Qt::PreciseTimer, this, std::move(job));
    };
}
