#include "ui/TDeviceListModel.h"

#include "device/account/DeviceDetails.h"
#include "device/account/RowState.h"
#include "device/texts/DeviceText.h"
#include "ui/WindowTexts.h"

#include <QApplication>
#include <QPixmap>
#include <QStyle>

#include <algorithm>

TDeviceListModel::TDeviceListModel(const DeviceAccount& account, QObject* parent)
    : QAbstractTableModel(parent), FAccount(account) {
    setObjectName(QStringLiteral("DeviceListModel"));
}

void TDeviceListModel::Sync() {
    std::vector<DeviceId> target;
    for (const DeviceEntry& e : FAccount.Scan().Entries)
        target.push_back(e.Id);
    // The rows of devices that left go, the last first.
    for (int row = rowCount() - 1; row >= 0; --row) {
        if (std::find(target.begin(), target.end(), FIds[static_cast<std::size_t>(row)]) !=
            target.end())
            continue;
        beginRemoveRows(QModelIndex(), row, row);
        FIds.erase(FIds.begin() + row);
        FRevisions.erase(FRevisions.begin() + row);
        endRemoveRows();
    }
    // Then each row in the account's order: kept where it stands, moved up
    // where it came later, or new.
    for (std::size_t at = 0; at < target.size(); ++at) {
        const int row = static_cast<int>(at);
        if (at < FIds.size() && FIds[at] == target[at]) {
            RowChanged(row);
            continue;
        }
        const auto found =
            std::find(FIds.begin() + static_cast<std::ptrdiff_t>(at), FIds.end(), target[at]);
        if (found != FIds.end()) {
            const int from = static_cast<int>(found - FIds.begin());
            beginMoveRows(QModelIndex(), from, from, QModelIndex(), row);
            const std::uint64_t revision = FRevisions[static_cast<std::size_t>(from)];
            FIds.erase(found);
            FRevisions.erase(FRevisions.begin() + from);
            FIds.insert(FIds.begin() + row, target[at]);
            FRevisions.insert(FRevisions.begin() + row, revision);
            endMoveRows();
            RowChanged(row);
            continue;
        }
        beginInsertRows(QModelIndex(), row, row);
        FIds.insert(FIds.begin() + row, target[at]);
        const DeviceRecord* record = FAccount.Record(target[at]);
        FRevisions.insert(FRevisions.begin() + row, record != nullptr ? record->Revision : 0);
        endInsertRows();
    }
}

void TDeviceListModel::DeviceChanged(DeviceId id) {
    const auto found = std::find(FIds.begin(), FIds.end(), id);
    if (found != FIds.end())
        RowChanged(static_cast<int>(found - FIds.begin()));
}

void TDeviceListModel::RowChanged(int row) {
    const DeviceRecord* record = FAccount.Record(FIds[static_cast<std::size_t>(row)]);
    const std::uint64_t revision = record != nullptr ? record->Revision : 0;
    if (FRevisions[static_cast<std::size_t>(row)] == revision)
        return;
    FRevisions[static_cast<std::size_t>(row)] = revision;
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

DeviceId TDeviceListModel::IdAt(int row) const {
    return row >= 0 && row < rowCount() ? FIds[static_cast<std::size_t>(row)] : 0;
}

QModelIndex TDeviceListModel::IndexOf(DeviceId id, int column) const {
    const auto found = std::find(FIds.begin(), FIds.end(), id);
    return found != FIds.end() ? index(static_cast<int>(found - FIds.begin()), column)
                               : QModelIndex();
}

int TDeviceListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FIds.size());
}

int TDeviceListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QIcon TDeviceListModel::StateIcon(int image) {
    switch (static_cast<RowState::Image>(image)) {
    case RowState::Image::InOrder:
        return QIcon(QPixmap(QStringLiteral(":/images/state/ok.png")));
    case RowState::Image::Warning:
        return QIcon(QPixmap(QStringLiteral(":/images/state/warning.png")));
    case RowState::Image::Replug:
        return QIcon(QPixmap(QStringLiteral(":/images/state/replug.png")));
    case RowState::Image::Blocked:
        return QIcon(QPixmap(QStringLiteral(":/images/state/blocked.png")));
    case RowState::Image::Held:
        return QIcon(QPixmap(QStringLiteral(":/images/state/held.png")));
    case RowState::Image::Erased:
        return QIcon(QPixmap(QStringLiteral(":/images/state/erased.png")));
    case RowState::Image::Busy:
        return QIcon(QPixmap(QStringLiteral(":/images/state/busy.png")));
    case RowState::Image::Failed:
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical);
    }
    return {};
}

QVariant TDeviceListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const DeviceId id = FIds[static_cast<std::size_t>(index.row())];
    const DeviceEntry* device = FAccount.Find(id);
    if (device == nullptr)
        return {};
    const DeviceRecord* record = FAccount.Record(id);
    switch (role) {
    case Qt::DisplayRole: {
        switch (index.column()) {
        case DescriptionColumn:
            return QString::fromStdString(DeviceText::Description(*device));
        case SerialColumn:
            return QString::fromStdString(DeviceText::Serial(*device));
        case StateColumn:
            return QString::fromUtf8(RowState::Of(*device, record).Text);
        case PortColumn:
            return QString::fromStdString(device->Port);
        }
        return {};
    }
    case Qt::DecorationRole:
        if (index.column() == StateColumn)
            return StateIcon(static_cast<int>(RowState::Of(*device, record).Picture));
        return {};
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        return QString::fromStdString(DeviceDetails::Tooltip(*device, record));
    case DeviceIdRole:
        return QVariant::fromValue<qulonglong>(id);
    case RowKindRole:
        return static_cast<int>(RowState::Of(*device, record).State);
    case DeviceKindRole:
        return static_cast<int>(RowState::Of(*device, record).Read);
    case FailureMarkRole:
        return RowState::Of(*device, record).FailureMark;
    }
    return {};
}

QVariant TDeviceListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case DescriptionColumn:
        return WindowText(MainTexts::DeviceColumn);
    case SerialColumn:
        return WindowText(MainTexts::SerialColumn);
    case StateColumn:
        return WindowText(MainTexts::StateColumn);
    case PortColumn:
        return WindowText(MainTexts::PortColumn);
    }
    return {};
}

Qt::ItemFlags TDeviceListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
