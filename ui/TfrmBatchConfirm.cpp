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
    lvDevices->setColumnCount(2);
    lvDevices->setHeaderLabels(
        {WindowText(MainTexts::DeviceColumn), WindowText(MainTexts::SerialColumn)});
    lvDevices->setColumnWidth(0, 190);
    lvDevices->setRootIsDecorated(false);
    lvDevices->setSelectionMode(QAbstractItemView::NoSelection);
    lvDevices->setFocusPolicy(Qt::NoFocus);
    for (const DeviceEntry& device : devices) {
        auto* row = new QTreeWidgetItem(lvDevices);
        row->setText(0, FromDeviceText(device.Description));
        row->setText(1, QString::fromLatin1(device.SerialText.data(),
                                            static_cast<qsizetype>(device.SerialText.size())));
    }

    btnReburn = new QPushButton(WindowText(BatchTexts::Reburn), this);
    btnReburn->setObjectName(QStringLiteral("btnReburn"));
    btnReburn->setAutoDefault(false);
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
