#pragma once
#include "device/controller/DeviceController.h"

#include <QObject>

// The GUI thread as the controller reaches it: its jobs posted there in
// order from any thread, and its delayed ones on a precise timer.  A job
// still waiting when this object goes is dropped.
class TOwnerThread : public QObject {
    Q_OBJECT

public:
    explicit TOwnerThread(QObject* parent = nullptr);

    DeviceController::Poster Poster();
    DeviceController::DelayedPoster DelayedPoster();
};
