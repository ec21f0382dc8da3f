#include "ui/TfrmBatchProgress.h"

#include "device/texts/CoreTexts.h"
#include "device/texts/DeviceText.h"
#include "ui/WindowTexts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TfrmBatchProgress::TfrmBatchProgress(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmBatchProgress"));
    setWindowTitle(WindowText(BatchTexts::Caption));
    setWindowModality(Qt::ApplicationModal);

    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    lblDevice = new QLabel(this);
    lblDevice->setObjectName(QStringLiteral("lblDevice"));
    lblStopping = new QLabel(WindowText(BatchTexts::Stopping), this);
    lblStopping->setObjectName(QStringLiteral("lblStopping"));
    // On one line, with its room kept while it is hidden: the window is
    // laid out for it from the start, so the notice comes whole, at any
    // size the user left the window, and nothing moves when it does.  (A
    // wrapped label gets a window no taller than its unwrapped line.)
    QSizePolicy stoppingPolicy = lblStopping->sizePolicy();
    stoppingPolicy.setRetainSizeWhenHidden(true);
    lblStopping->setSizePolicy(stoppingPolicy);
    lblStopping->hide();
    pbProgress = new QProgressBar(this);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setAccessibleName(WindowText(BatchTexts::ProgressBar));
    btnCancel = new QPushButton(WindowText(BatchTexts::Cancel), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnCancel, &QPushButton::clicked, this, &TfrmBatchProgress::AskToCancel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblCount);
    layout->addWidget(lblDevice);
    layout->addWidget(pbProgress);
    layout->addWidget(lblStopping);
    layout->addLayout(buttons);
    resize(380, sizeHint().height());
}

TfrmBatchProgress::~TfrmBatchProgress() {
    if (FHourglass)
        QApplication::restoreOverrideCursor();
}

void TfrmBatchProgress::Start(std::size_t count) {
    FCancelAsked = false;
    btnCancel->setEnabled(true);
    lblStopping->hide();
    pbProgress->setRange(0, static_cast<int>(count));
    pbProgress->setValue(0);
    show();
}

bool TfrmBatchProgress::CancelRequested() {
    return FCancelAsked;
}

void TfrmBatchProgress::DeviceStarting(std::size_t position, std::size_t count,
                                       const DeviceEntry& device) {
    lblCount->setText(WindowText(BatchTexts::Position).arg(position + 1).arg(count));
    lblDevice->setText(QString::fromStdString(DeviceText::Caption(device)));
    pbProgress->setValue(static_cast<int>(position));
    // As each step reaches the GUI thread, which owns the cursor: the
    // hourglass comes a moment after the device is started and goes a
    // moment after it is done.
    if (!FHourglass)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    FHourglass = true;
}

void TfrmBatchProgress::DeviceDone(std::size_t position, std::size_t, const BatchOutcome&) {
    pbProgress->setValue(static_cast<int>(position + 1));
    if (FHourglass)
        QApplication::restoreOverrideCursor();
    FHourglass = false;
}

void TfrmBatchProgress::reject() {
    // Escape: a request, like the button; the window closes with the batch.
    AskToCancel();
}

void TfrmBatchProgress::closeEvent(QCloseEvent* event) {
    // The window stays until the batch ends, so that nothing else can be
    // started meanwhile; its caller closes it then.
    if (FFinished)
        return;
    AskToCancel();
    event->ignore();
}

// The batch only stops before its next device, which may be seconds away
// on a slow hub: the window says at once that the cancel was taken.
void TfrmBatchProgress::AskToCancel() {
    if (!FCancelAsked)
        emit CancelAsked();
    FCancelAsked = true;
    btnCancel->setEnabled(false);
    lblStopping->show();
}

void TfrmBatchProgress::Finish() {
    FFinished = true;
    if (FHourglass)
        QApplication::restoreOverrideCursor();
    FHourglass = false;
    close();
}
