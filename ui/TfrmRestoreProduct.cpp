#include "ui/TfrmRestoreProduct.h"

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

enum Column { ProductColumn, SeenColumn, SerialColumn, FitsColumn, ColumnCount };

// The dialog's width as it opened before its columns were fitted.
constexpr int LeastWidth = 640;

} // namespace

TfrmRestoreProduct::TfrmRestoreProduct(const DeviceEntry& device,
                                       const std::vector<RestoreChoice>& choices, QWidget* parent,
                                       bool tied)
    : QDialog(parent), FChoices(choices) {
    setObjectName(QStringLiteral("frmRestoreProduct"));
    setWindowTitle(WindowText(RestoreTexts::Caption));

    const QString port =
        device.UsbPort.empty()
            ? QString()
            : WindowText(RestoreTexts::AtPort).arg(QString::fromStdString(device.UsbPort));
    lblQuestion =
        new QLabel(WindowText(RestoreTexts::Question)
                       .arg(QString::fromStdString(DeviceText::Description(device)), port),
                   this);
    lblQuestion->setObjectName(QStringLiteral("lblQuestion"));
    lblQuestion->setWordWrap(true);
    lblUntied = new QLabel(WindowText(RestoreTexts::Untied), this);
    lblUntied->setObjectName(QStringLiteral("lblUntied"));
    lblUntied->setWordWrap(true);
    lblUntied->setVisible(!tied);

    lvProducts = new QTreeWidget(this);
    lvProducts->setObjectName(QStringLiteral("lvProducts"));
    lvProducts->setAccessibleName(WindowText(RestoreTexts::List));
    lvProducts->setColumnCount(ColumnCount);
    lvProducts->setHeaderLabels(
        {WindowText(RestoreTexts::ProductColumn), WindowText(RestoreTexts::SeenColumn),
         WindowText(RestoreTexts::SerialColumn), WindowText(RestoreTexts::FitsColumn)});
    lvProducts->setRootIsDecorated(false);
    lvProducts->setSelectionMode(QAbstractItemView::SingleSelection);
    std::optional<std::uint16_t> preselected = RestoreChoice::Preselected(FChoices);
    for (const RestoreChoice& choice : FChoices) {
        auto* row = new QTreeWidgetItem(lvProducts);
        row->setText(ProductColumn,
                     QStringLiteral("0x") + QString::number(choice.ProductId, 16).toUpper());
        // What a device of this product was listed as in this run, where one was.
        QStringList seen;
        for (const std::string& description : choice.Descriptions)
            seen << QString::fromStdString(DeviceText::Own(description));
        row->setText(SeenColumn, seen.join(QStringLiteral("; ")));
        row->setText(SerialColumn,
                     QString::fromStdString(DeviceText::SerialText(choice.SerialText)));
        if (choice.Fits)
            row->setText(FitsColumn, WindowText(RestoreTexts::Fits));
        if (preselected == choice.ProductId) {
            lvProducts->setCurrentItem(row);
            row->setSelected(true);
        }
    }

    btnRestore = new QPushButton(WindowText(RestoreTexts::Restore), this);
    btnRestore->setObjectName(QStringLiteral("btnRestore"));
    // Enter on the focused button is that button; otherwise the default,
    // "Отмена", takes it.
    btnRestore->setAutoDefault(true);
    btnCancel = new QPushButton(WindowText(RestoreTexts::Cancel), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setDefault(true);
    connect(btnRestore, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    const auto enable = [this] { btnRestore->setEnabled(ChosenProduct().has_value()); };
    connect(lvProducts, &QTreeWidget::itemSelectionChanged, this, enable);
    enable();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnRestore);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblQuestion);
    layout->addWidget(lblUntied);
    layout->addWidget(lvProducts, 1);
    layout->addLayout(buttons);
    // Every column as wide as its texts; on a screen too narrow for them,
    // the last one's words wrap, then the descriptions'.
    const QMargins margins = layout->contentsMargins();
    const int room = TColumnFit::ScreenRoom(this) - margins.left() - margins.right();
    resize(std::max(LeastWidth, TColumnFit::Fit(lvProducts, {FitsColumn, SeenColumn}, room) +
                                    margins.left() + margins.right()),
           340);
    // It opens on the safe answer, as the batch's question does; Tab
    // reaches the list, where Enter falls to "Отмена" too.
    btnCancel->setFocus();
}

std::optional<std::uint16_t> TfrmRestoreProduct::ChosenProduct() const {
    const QList<QTreeWidgetItem*> selected = lvProducts->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    const int at = lvProducts->indexOfTopLevelItem(selected.front());
    if (at < 0 || static_cast<std::size_t>(at) >= FChoices.size())
        return std::nullopt;
    return FChoices[static_cast<std::size_t>(at)].ProductId;
}
