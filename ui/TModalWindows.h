#pragma once
#include <QObject>

#include <functional>

class QDialog;

// Every modal window of the main window opens through here: application-
// modal, without waiting for it (no event loop of its own), counted while
// it waits for the user so that the arrow shows over the hourglass.
// Tests answer the windows as they open, through Answer, without polling.
class TModalWindows : public QObject {
    Q_OBJECT

public:
    explicit TModalWindows(QObject* parent = nullptr);

    // Opens `dialog`; it goes once closed.
    void Open(QDialog* dialog);
    // Shows `dialog`, which is kept once closed (About, the how-to).
    void Show(QDialog* dialog);
    // How many of the windows opened here wait for the user now.
    int Waiting() const { return waiting_; }

    // Tests: `answer` is called, in its turn on the event loop, with every
    // window opened here from now on, once it is shown; none stops it.
    static void Answer(std::function<void(QDialog*)> answer);

signals:
    void WaitingChanged();

private:
    int waiting_ = 0;
};
