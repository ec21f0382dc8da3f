#include "ui/TfrmBatchConfirm.h"

#include "device/account/RowState.h"
#include "device/texts/CoreTexts.h"
#include "device/texts/DeviceText.h"
#include "ui/TColumnFit.h"
#include "ui/WindowTexts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

enum Column { DeviceColumn, SerialColumn, StateColumn, PortColumn, ColumnCount };

// The dialog's width as it opened before its columns were fitted.
constexpr int LeastWidth = 600;

} // namespace

TfrmBatchConfirm::TfrmBatchConfirm(const std::vector<DeviceEntry>& devices,
                                   const DeviceAccount* account, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmBatchConfirm"));
    setWindowTitle(WindowText(BatchTexts::Caption));

    // A rewrite refuses such devices before writing a byte, so in a batch
    // they could only count as failures: each kind is named on a line.
    QStringList cannot, notOpened, erased, cutShort;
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
        case DeviceKind::WriteCutShort:
            cutShort << QString::fromStdString(DeviceText::Caption(device));
            break;
        default:
            FDevices.push_back(device);
            states.push_back(QString::fromUtf8(state.Text));
        }
    }
    // Their count once, then a line for each reason.
    QStringList leftOut;
    for (const auto& [names, text] : {std::pair{&cannot, BatchTexts::LeftOut},
                                      std::pair{&notOpened, BatchTexts::LeftOutNotOpened},
                                      std::pair{&erased, BatchTexts::LeftOutErased},
                                      std::pair{&cutShort, BatchTexts::LeftOutCutShort}})
        if (!names->isEmpty())
            leftOut << WindowText(text).arg(QString::number(names->size()),
                                            names->join(QStringLiteral("; ")));
    if (!leftOut.isEmpty())
        leftOut.prepend(
            WindowText(BatchTexts::LeftOutHeading).arg(devices.size() - FDevices.size()));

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
    // Every column as wide as its texts; on a screen too narrow for them,
    // the descriptions' words wrap, then the ports', then the states'.
    const QMargins margins = layout->contentsMargins();
    const int room = TColumnFit::ScreenRoom(this) - margins.left() - margins.right();
    const int list =
        FDevices.empty()
            ? 0
            : TColumnFit::Fit(lvDevices, {DeviceColumn, PortColumn, StateColumn}, room);
    resize(std::max(LeastWidth, list + margins.left() + margins.right()), 300);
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
