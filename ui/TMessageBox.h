#pragma once
#include <QMessageBox>

// The main window's message boxes.  Some come up in the middle of work
// that keeps the hourglass on: a rewrite's failure, the count warning of
// the refresh that ends a rewrite or a batch.  A message waits for the
// user, so while exec() runs the normal arrow shows over the hourglass,
// and the hourglass is back for the rest of the work once the box closes.
//
// Only exec(): the application's override cursors are undone last first,
// so a box opened without waiting, which outlives the work that opened
// it, must not push one of its own.
class TMessageBox : public QMessageBox {
    Q_OBJECT

public:
    using QMessageBox::QMessageBox;

    int exec() override;
};
