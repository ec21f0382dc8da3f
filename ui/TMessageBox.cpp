/*
 * Brackets the modal box with an arrow cursor, pushed and popped.
 */
#include "ui/TMessageBox.h"

#include <QApplication>

int TMessageBox::exec() {
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int result = QMessageBox::exec();
    QApplication::restoreOverrideCursor();
    return result;
}
