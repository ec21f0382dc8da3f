#include "ui/TfrmBatchConfirm.h"

#include "device/account/RowState.h"
#include "device/texts/CoreTexts.h"
#include "device/texts/DeviceText.h"
#include "ui/WindowTexts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

enum Column { DeviceColumn, SerialColumn, StateColumn, PortColumn, ColumnCount };

} // namespace

TfrmBatchConfirm::TfrmBatchConfirm(const std::vector<DeviceEntry>& devices,
                                   const DeviceAccount* account, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmBatchConfirm"));
    setWindowTitle(WindowText(BatchTexts::Caption));

    // A rewrite refuses such devices before writing a byte, so in a batch
    // they could only count as failures: each kind is named on a line.
    QStringList cannot, notOpened, erased;
    std::vector<QString> states;
    for (const DeviceEntry& device : devices) {
        const RowState state =
            RowState::Of(device, account != nullptr ? account->Record(device.Id) : nullptr);
        switch (state.Read) {
        case DeviceKind::HeldElsewhere:
        case DeviceKind::NoAccess:
            notOpened << QString::fromStdString(DeviceText::Caption(device));
            break;
        case DeviceKind::ProductErased:
            erased << QString::fromStdString(DeviceText::Caption(device));
            break;
        case DeviceKind::CannotBeRewritten:
            cannot << QString::fromStdString(DeviceText::Caption(device));
            break;
        default:
            FDevices.push_back(device);
            states.push_back(QString::fromUtf8(state.Text));
        }
    }
    QStringList leftOut;
    for (const auto& [names, text] : {std::pair{&cannot, BatchTexts::LeftOut},
                                      std::pair{&notOpened, BatchTexts::LeftOutNotOpened},
                                      std::pair{&erased, BatchTexts::LeftOutErased}})
        if (!names->isEmpty())
            leftOut << WindowText(text).arg(QString::number(names->size()),
                                            names->join(QStringLiteral("; ")));

    lblQuestion =
        new QLabel(FDevices.empty() ? WindowText(BatchTexts::NothingToRewrite)
                                    : WindowText(BatchTexts::Question).arg(FDevices.size()),
                   this);
    lblQuestion->setObjectName(QStringLiteral("lblQuestion"));
    lblQuestion->setWordWrap(true);
    lblLeftOut = new QLabel(leftOut.join(QLatin1Char('\n')), this);
    lblLeftOut->setObjectName(QStringLiteral("lblLeftOut"));
    lblLeftOut->setWordWrap(true);
    lblLeftOut->setVisible(!leftOut.isEmpty());

    lvDevices = new QTreeWidget(this);
    lvDevices->setObjectName(QStringLiteral("lvDevices"));
    lvDevices->setAccessibleName(WindowText(BatchTexts::ConfirmList));
    lvDevices->setColumnCount(ColumnCount);
    lvDevices->setHeaderLabels(
        {WindowText(MainTexts::DeviceColumn), WindowText(MainTexts::SerialColumn),
         WindowText(MainTexts::StateColumn), WindowText(MainTexts::PortColumn)});
    lvDevices->setColumnWidth(DeviceColumn, 170);
    lvDevices->setColumnWidth(SerialColumn, 110);
    lvDevices->setColumnWidth(StateColumn, 160);
    lvDevices->setRootIsDecorated(false);
    // Nothing to choose here, but the list takes the focus, so that a long
    // one can be read through by keyboard and screen reader before the
    // answer.  Enter in it falls to the default button, "Отмена".
    lvDevices->setSelectionMode(QAbstractItemView::NoSelection);
    for (std::size_t i = 0; i < FDevices.size(); ++i) {
        const DeviceEntry& device = FDevices[i];
        auto* row = new QTreeWidgetItem(lvDevices);
        row->setText(DeviceColumn, QString::fromStdString(DeviceText::Description(device)));
        row->setText(SerialColumn, QString::fromStdString(DeviceText::Serial(device)));
        row->setText(StateColumn, states[i]);
        row->setText(PortColumn, PortText(device));
    }
    lvDevices->setVisible(!FDevices.empty());

    btnReburn = new QPushButton(WindowText(BatchTexts::Reburn), this);
    btnReburn->setObjectName(QStringLiteral("btnReburn"));
    // Enter on the focused button is that button, as everywhere; it is
    // the default only while it has the focus, and "Отмена" is again once
    // the focus moves on.
    btnReburn->setAutoDefault(true);
    btnReburn->setEnabled(!FDevices.empty());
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
    layout->addWidget(lblLeftOut);
    layout->addWidget(lvDevices, 1);
    if (FDevices.empty())
        layout->addStretch(1);
    layout->addLayout(buttons);
    resize(600, 300);
    btnCancel->setFocus();
}

QString TfrmBatchConfirm::PortText(const DeviceEntry& device) {
    QStringList parts;
    if (!device.Port.empty())
        parts << QString::fromStdString(device.Port);
    if (!device.UsbPort.empty())
        parts << WindowText(BatchTexts::UsbPort).arg(QString::fromStdString(device.UsbPort));
    return parts.join(QStringLiteral(", "));
}
