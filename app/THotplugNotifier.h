#pragma once
#include "device/watch/UsbHotplugWatcher.h"

#include <QObject>

#include <map>
#include <memory>

class QSocketNotifier;

// Runs a hotplug watcher on the GUI thread: a socket notifier for each
// file descriptor libusb wants watched, and libusb's events handled,
// without waiting, whenever one of them is ready.
class THotplugNotifier : public QObject, private UsbHotplugWatcher::FdObserver {
    Q_OBJECT

public:
    explicit THotplugNotifier(std::unique_ptr<UsbHotplugWatcher> watcher,
                              QObject* parent = nullptr);
    ~THotplugNotifier() override;

private:
    void FdAdded(UsbHotplugWatcher::PollFd fd) override;
    void FdRemoved(int fd) override;

    std::unique_ptr<UsbHotplugWatcher> FWatcher;
    std::multimap<int, QSocketNotifier*> FNotifiers;
};
