#pragma once
#include "device/account/DeviceAccount.h"

#include <QString>
#include <QStringList>

class QTreeWidgetItem;

// A list row: its device's description, serial number, state and port, as
// the device was read and as the account says it is now (a rewrite under
// way, a failed rewrite in this run), with its details for the tooltip, a
// screen reader and the details panel.  It keeps nothing but the device's
// id: what the device is, is the account's to say.
class TDeviceRow {
public:
    static constexpr int StateColumn = 2;
    static constexpr int PortColumn = 3;
    static constexpr int ColumnCount = 4;

    // A new row's texts and id.
    static void Fill(QTreeWidgetItem& row, const DeviceEntry& device, const DeviceRecord* record);
    // Its state, port and details again, after the account changed.
    static void Show(QTreeWidgetItem& row, const DeviceEntry& device, const DeviceRecord* record);
    static DeviceId IdOf(const QTreeWidgetItem& row);

    // Whether the device's last rewrite in this run failed: its row keeps a
    // mark of it for as long as the device stays at its place.
    static bool Failed(const DeviceRecord* record);
    // The details panel's text.
    static QString Details(const DeviceEntry& device, const DeviceRecord* record);
    // Every text the state column shows, which its width must fit.
    static QStringList AllStateTexts();
};
