#include "ui/TfrmBatchConfirm.h"

#include "ui/DeviceText.h"
#include "ui/WindowTexts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmBatchConfirm::TfrmBatchConfirm(const std::vector<DeviceEntry>& devices, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmBatchConfirm"));
    setWindowTitle(WindowText(BatchTexts::Caption));

    lblQuestion = new QLabel(WindowText(BatchTexts::Question).arg(devices.size()), this);
    lblQuestion->setObjectName(QStringLiteral("lblQuestion"));

    lvDevices = new QTreeWidget(this);
    lvDevices->setObjectName(QStringLiteral("lvDevices"));
    lvDevices->setAccessibleName(WindowText(BatchTexts::ConfirmList));
    lvDevices->setColumnCount(2);
    lvDevices->setHeaderLabels(
        {WindowText(MainTexts::DeviceColumn), WindowText(MainTexts::SerialColumn)});
    lvDevices->setColumnWidth(0, 190);
    lvDevices->setRootIsDecorated(false);
    // Nothing to choose here, but the list takes the focus, so that a long
    // one can be read through by keyboard and screen reader before the
    // answer.  Enter in it falls to the default button, "Отмена".
    lvDevices->setSelectionMode(QAbstractItemView::NoSelection);
    for (const DeviceEntry& device : devices) {
        auto* row = new QTreeWidgetItem(lvDevices);
        row->setText(0, FromDeviceText(device.Description));
        row->setText(1, QString::fromLatin1(device.SerialText.data(),
                                            static_cast<qsizetype>(device.SerialText.size())));
    }

    btnReburn = new QPushButton(WindowText(BatchTexts::Reburn), this);
    btnReburn->setObjectName(QStringLiteral("btnReburn"));
    // Enter on the focused button is that button, as everywhere; it is
    // the default only while it has the focus, and "Отмена" is again once
    // the focus moves on.
    btnReburn->setAutoDefault(true);
    btnCancel = new QPushButton(WindowText(BatchTexts::Cancel), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setDefault(true);
    connect(btnReburn, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnReburn);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblQuestion);
    layout->addWidget(lvDevices, 1);
    layout->addLayout(buttons);
    resize(420, 300);
    btnCancel->setFocus();
}
