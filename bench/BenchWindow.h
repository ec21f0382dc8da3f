#pragma once
#include "bench/BenchClock.h"
#include "ui/TfrmMain.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <functional>

// Running the window's event loop from a benchmark, and telling when the
// window has settled.
namespace BenchWindow {

// Runs the event loop until `done`; false once `patience` is over.  With
// `waitForEvents` the loop sleeps until an event comes, for the benchmarks
// that measure how long the window goes without answering and must not
// spin beside it.
inline bool RunUntil(const std::function<bool()>& done,
                     std::chrono::seconds patience = std::chrono::seconds(120),
                     bool waitForEvents = false) {
    const auto deadline = BenchClock::Clock::now() + patience;
    while (!done()) {
        if (BenchClock::Clock::now() > deadline)
            return false;
        if (waitForEvents)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        else
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// Nothing under way or waiting: no device work, no quiet time running that
// would bring a refresh, and no window waiting for an answer.
inline bool Settled(TfrmMain& window) {
    return !window.Busy() && !window.Controller().BusChangePending() &&
           QApplication::activeModalWidget() == nullptr;
}

} // namespace BenchWindow
