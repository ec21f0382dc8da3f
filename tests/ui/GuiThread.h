#pragma once
#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <utility>

// Runs `look` on the GUI thread and waits for it.  A device hook runs on
// whichever thread makes the device call, a batch's own among them, and
// widgets and the application's cursor may only be looked at on the GUI
// thread.  Called from the batch's thread, it sees the window as it is
// during that device call: every step the batch posted before it has been
// handled, and the next step is not posted until it returns.
template <class Look> void OnGuiThread(Look&& look) {
    if (QThread::currentThread() == qApp->thread())
        look();
    else
        QMetaObject::invokeMethod(qApp, std::forward<Look>(look), Qt::BlockingQueuedConnection);
}
