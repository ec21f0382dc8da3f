#include "app/THotplugNotifier.h"

#include <QSocketNotifier>

THotplugNotifier::THotplugNotifier(std::unique_ptr<UsbHotplugWatcher> watcher, QObject* parent)
    : QObject(parent), FWatcher(std::move(watcher)) {
    setObjectName(QStringLiteral("HotplugNotifier"));
    FWatcher->SetFdObserver(this);
    for (const UsbHotplugWatcher::PollFd& fd : FWatcher->PollFds())
        FdAdded(fd);
}

// The watcher goes first, while the notifiers it may still remove exist.
THotplugNotifier::~THotplugNotifier() {
    FWatcher.reset();
}

void THotplugNotifier::FdAdded(UsbHotplugWatcher::PollFd fd) {
    auto watch = [&](QSocketNotifier::Type type) {
        auto* notifier = new QSocketNotifier(fd.Fd, type, this);
        connect(notifier, &QSocketNotifier::activated, this, [this] { FWatcher->HandleEvents(); });
        FNotifiers.emplace(fd.Fd, notifier);
    };
    if (fd.Read)
        watch(QSocketNotifier::Read);
    if (fd.Write)
        watch(QSocketNotifier::Write);
}

void THotplugNotifier::FdRemoved(int fd) {
    // Possibly from inside one of the notifier's own signals: stopped at
    // once, deleted once back in the event loop.
    const auto [first, last] = FNotifiers.equal_range(fd);
    for (auto it = first; it != last; ++it) {
        it->second->setEnabled(false);
        it->second->deleteLater();
    }
    FNotifiers.erase(first, last);
}
