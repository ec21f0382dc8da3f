#pragma once
#include "device/DeviceScan.h"

#include <QDialog>

#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

// Asks once before several devices are rewritten, naming each of them.
// "Отмена" has the focus and is the default button, and Escape cancels, so
// that only a deliberate choice starts the batch: a click on
// "Перепрошить", or Enter or Space once the focus is on it.  The dialog is
// accepted for "Перепрошить".
class TfrmBatchConfirm : public QDialog {
    Q_OBJECT

public:
    TfrmBatchConfirm(const std::vector<DeviceEntry>& devices, QWidget* parent = nullptr);

    QLabel* lblQuestion;
    QTreeWidget* lvDevices;
    QPushButton* btnReburn;
    QPushButton* btnCancel;
};
