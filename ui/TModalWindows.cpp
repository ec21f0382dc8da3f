#include "ui/TModalWindows.h"

#include <QDialog>
#include <QPointer>

#include <utility>

namespace {

std::function<void(QDialog*)>& Answerer() {
    static std::function<void(QDialog*)> answer;
    return answer;
}

} // namespace

TModalWindows::TModalWindows(QObject* parent) : QObject(parent) {}

void TModalWindows::Answer(std::function<void(QDialog*)> answer) {
    Answerer() = std::move(answer);
}

void TModalWindows::Open(QDialog* dialog) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    Show(dialog);
}

void TModalWindows::Show(QDialog* dialog) {
    dialog->setWindowModality(Qt::ApplicationModal);
    ++waiting_;
    emit WaitingChanged();
    connect(
        dialog, &QDialog::finished, this,
        [this] {
            --waiting_;
            emit WaitingChanged();
        },
        Qt::SingleShotConnection);
    dialog->show();
    if (Answerer())
        QMetaObject::invokeMethod(
            dialog,
            [dialog = QPointer<QDialog>(dialog)] {
                if (dialog != nullptr && dialog->isVisible() && Answerer())
                    Answerer()(dialog);
            },
            Qt::QueuedConnection);
}
