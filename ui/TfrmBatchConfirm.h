#pragma once
#include "device/account/DeviceAccount.h"
#include "device/scan/DeviceScan.h"

#include <QDialog>
#include <QString>

#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

// Asks once before several devices are rewritten, naming each of them with
// its state and port, so that two of one kind can be told apart.  Devices
// a rewrite would write nothing to are left out: counted once, then named
// on a line for each reason.  Its columns are as wide as their texts, some
// of them wrapping their words on a narrow screen.  "Отмена" has the
// focus and is the default button, and Escape cancels, so that only a
// deliberate choice starts the batch: a click on "Перепрошить", or Enter or
// Space once the focus is on it.  The dialog is accepted for
// "Перепрошить"; with nothing left to rewrite, that button is disabled.
class TfrmBatchConfirm : public QDialog {
    Q_OBJECT

public:
    // `account`: where each device's row state is known; without it each is
    // named by its state as read.
    TfrmBatchConfirm(const std::vector<DeviceEntry>& devices,
                     const DeviceAccount* account = nullptr, QWidget* parent = nullptr);

    // The devices to rewrite, in the order given: those selected, but for
    // the ones left out.
    const std::vector<DeviceEntry>& Devices() const { return FDevices; }

    // Where a device is plugged in, as the batch's windows show it: its
    // serial port and its USB port, as far as they are known.
    static QString PortText(const DeviceEntry& device);

    QLabel* lblQuestion;
    // Hidden when no device is left out.
    QLabel* lblLeftOut;
    // Hidden when there is nothing to rewrite.
    QTreeWidget* lvDevices;
    QPushButton* btnReburn;
    QPushButton* btnCancel;

private:
    std::vector<DeviceEntry> FDevices;
};
