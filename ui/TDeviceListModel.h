#pragma once
#include "device/account/DeviceAccount.h"

#include <QAbstractTableModel>
#include <QIcon>

#include <cstdint>
#include <vector>

// The main window's list as a view of the controller's account: a row per
// listed device, kept by the device's id, each cell read from the account
// and the row state the core decides (RowState).  A scan changes rows in
// place and adds, moves and removes only what changed, so that the
// selection and the focus stay with their devices; a row is drawn again
// only when what the account knows of its device changed.  It keeps
// nothing of a device but its id.
class TDeviceListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { DescriptionColumn, SerialColumn, StateColumn, PortColumn, ColumnCount };
    enum Role {
        // The device's id (qulonglong).
        DeviceIdRole = Qt::UserRole + 1,
        // What the row shows (RowState::Kind, as an int).
        RowKindRole,
        // The device as read (DeviceKind, as an int).
        DeviceKindRole,
        // Whether the row carries a failed rewrite's mark.
        FailureMarkRole,
    };

    explicit TDeviceListModel(const DeviceAccount& account, QObject* parent = nullptr);

    // The account's list changed: the rows follow it.
    void Sync();
    // What the account knows of one device changed: its row is drawn again.
    void DeviceChanged(DeviceId id);

    DeviceId IdAt(int row) const;
    // The row of a listed device; invalid when it has none.
    QModelIndex IndexOf(DeviceId id, int column = 0) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The image of a row state (RowState::Image, as an int), through the
    // pixmap cache: the rows of one state share it.
    static QIcon StateIcon(int image);

private:
    void RowChanged(int row);

    const DeviceAccount& FAccount;
    std::vector<DeviceId> FIds;
    // Each row's revision in the account when it was last drawn.
    std::vector<std::uint64_t> FRevisions;
};
