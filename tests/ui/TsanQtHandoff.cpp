// Linked into the window tests of the ThreadSanitizer build only (make tsan).
//
// Debian's Qt is not built with ThreadSanitizer.  When a thread queues a call
// for the GUI thread (QMetaObject::invokeMethod), Qt's mutex over the posted
// events orders the two threads, but that mutex is a futex inside libQt6Core
// which ThreadSanitizer cannot see: every queued call would look like a race
// between the code that built it and the code that runs it.  So the
// hand-over is told to ThreadSanitizer here, as Qt's mutex makes it:
// whatever a thread did before it queued a call happens before each event
// the receiving thread delivers after that; and a blocking call's caller
// goes on only after the call ran.  Nothing here hides an access: a test
// that touches shared memory without such a hand-over is still reported.

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QtGlobal>

#include <dlfcn.h>
#include <sanitizer/tsan_interface.h>

namespace {

// Qt keeps one list of posted events per thread; its QThread stands for it.
bool AcquireOnDelivery(void**) {
    __tsan_acquire(QThread::currentThread());
    return false; // the event goes on to its receiver
}

[[maybe_unused]] const bool deliveryWatched =
    QInternal::registerCallback(QInternal::EventNotifyCallback, &AcquireOnDelivery);

// Qt counts the references to a queued call atomically, out of sight too,
// and drops the call on whichever thread lets go of it last: the receiving
// one once it ran the call, or the caller on its way back if it was slower.
// So the call, wrapped, marks where it ran for wherever it is dropped.  A
// blocking call's caller waits on a semaphore of Qt's, as hidden: the wrapper
// marks the call's end for the caller as well.
class Handed final : public QtPrivate::QSlotObjectBase {
public:
    Handed(QtPrivate::QSlotObjectBase* call, void* callerGoesOn)
        : QSlotObjectBase(&Impl), call_(call), callerGoesOn_(callerGoesOn) {}

private:
    static void Impl(int which, QSlotObjectBase* self, QObject* receiver, void** args, bool* ret) {
        auto* me = static_cast<Handed*>(self);
        switch (which) {
        case Call:
            me->call_->call(receiver, args);
            __tsan_release(me);
            break;
        case Compare:
            *ret = me->call_->compare(args);
            break;
        case Destroy: {
            void* callerGoesOn = me->callerGoesOn_;
            __tsan_acquire(me);
            me->call_->destroyIfLastRef();
            delete me;
            if (callerGoesOn != nullptr)
                __tsan_release(callerGoesOn);
            break;
        }
        }
    }

    QtPrivate::QSlotObjectBase* call_;
    void* callerGoesOn_;
};

} // namespace

// Every functor call that the tests and the code under test queue comes
// through here on its way to Qt's own definition, which does the work.
bool QMetaObject::invokeMethodImpl(QObject* object, QtPrivate::QSlotObjectBase* slot,
                                   Qt::ConnectionType type, void* ret) {
    using Qts = bool (*)(QObject*, QtPrivate::QSlotObjectBase*, Qt::ConnectionType, void*);
    static const auto qts = reinterpret_cast<Qts>(
        dlsym(RTLD_NEXT, "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObject"
                         "BaseEN2Qt14ConnectionTypeEPv"));
    if (qts == nullptr)
        qFatal("QMetaObject::invokeMethodImpl is not in the Qt this test runs on");
    if (object == nullptr)
        return qts(object, slot, type, ret);
    const bool blocking = type == Qt::BlockingQueuedConnection;
    char callerGoesOn = 0;
    auto* handed = new Handed(slot, blocking ? &callerGoesOn : nullptr);
    __tsan_release(object->thread());
    const bool called = qts(object, handed, type, ret);
    if (blocking)
        __tsan_acquire(&callerGoesOn);
    return called;
}
