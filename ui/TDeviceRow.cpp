#include "ui/TDeviceRow.h"

#include "device/rewrite/OutcomeTexts.h"
#include "device/texts/CoreTexts.h"
#include "ui/DeviceText.h"
#include "ui/WindowTexts.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QStyle>
#include <QTreeWidgetItem>

namespace {

// The role under which a row keeps its device's id.
constexpr int DeviceIdRole = Qt::UserRole;

// Whether the device needs the rewrite, and what differs and where it is
// plugged in, as the scan read it.
QString ReadDetails(const DeviceEntry& entry) {
    QStringList lines;
    if (entry.State.Reach == DeviceReach::HeldElsewhere) {
        lines << QString::fromUtf8(StateTexts::HeldElsewhereDetails);
    } else if (entry.State.Reach == DeviceReach::NoAccess) {
        lines << QString::fromUtf8(StateTexts::NoAccessDetails);
    } else if (entry.State.ProductErased) {
        lines << QString::fromUtf8(StateTexts::ProductErasedDetails);
    } else if (entry.State.CannotBeRewritten()) {
        lines << QString::fromUtf8(StateTexts::CannotBeRewrittenDetails);
        lines << QString::fromStdString(IdentityFitText(entry.State.Identity));
    } else if (entry.State.NeedsReplug()) {
        lines << QString::fromUtf8(StateTexts::NeedsReplugDetails);
        for (const SettingDifference& d : entry.State.RunningDifferences)
            lines << QString::fromStdString(
                RunningDifferenceText(d.Setting, d.Current, d.Required));
    } else if (!entry.State.NeedsRewrite()) {
        lines << QString::fromUtf8(StateTexts::InOrderDetails);
    } else {
        lines << QString::fromUtf8(StateTexts::NeedsRewriteDetails);
        if (entry.State.ChecksumBad)
            lines << QString::fromUtf8(StateTexts::ChecksumBad);
        for (const SettingDifference& d : entry.State.Differences)
            lines << QString::fromStdString(
                SettingDifferenceText(d.Setting, d.Current, d.Required));
    }
    if (!entry.UsbPort.empty())
        lines << QString::fromStdString(UsbPortText(entry.UsbPort));
    return lines.join(QLatin1Char('\n'));
}

QString LastRewriteText(const DeviceRecord& record) {
    return WindowText(MainTexts::LastRewriteLine)
        .arg(QString::fromStdString(OutcomeTexts::Of(*record.LastRewrite).DetailsLine));
}

DeviceActivity ActivityOf(const DeviceRecord* record) {
    return record != nullptr ? record->Activity : DeviceActivity::None;
}

} // namespace

void TDeviceRow::Fill(QTreeWidgetItem& row, const DeviceEntry& device, const DeviceRecord* record) {
    row.setText(0, FromDeviceText(device.Description));
    row.setText(1, QString::fromLatin1(device.SerialText.data(),
                                       static_cast<qsizetype>(device.SerialText.size())));
    row.setData(0, DeviceIdRole, QVariant::fromValue<qulonglong>(device.Id));
    Show(row, device, record);
}

DeviceId TDeviceRow::IdOf(const QTreeWidgetItem& row) {
    return row.data(0, DeviceIdRole).toULongLong();
}

bool TDeviceRow::Failed(const DeviceRecord* record) {
    return record != nullptr && record->LastRewrite && record->LastRewrite->Failed();
}

void TDeviceRow::Show(QTreeWidgetItem& row, const DeviceEntry& device, const DeviceRecord* record) {
    const DeviceState& state = device.State;
    QString text = QString::fromUtf8(StateTexts::InOrder);
    // One image, for the state it ends in, through the pixmap cache: the
    // rows of one state share it.
    QString image = QStringLiteral(":/images/state/ok.png");
    bool failedMark = false;
    const DeviceActivity activity = ActivityOf(record);
    if (activity == DeviceActivity::Rewriting) {
        text = WindowText(MainTexts::Rewriting);
    } else if (activity == DeviceActivity::Reconnecting) {
        text = QString::fromUtf8(StateTexts::Reconnecting);
    } else if (state.Reach == DeviceReach::HeldElsewhere) {
        text = QString::fromUtf8(StateTexts::HeldElsewhere);
        image = QStringLiteral(":/images/state/held.png");
    } else if (state.Reach == DeviceReach::NoAccess) {
        text = QString::fromUtf8(StateTexts::NoAccess);
        image = QStringLiteral(":/images/state/held.png");
    } else if (state.ProductErased) {
        text = QString::fromUtf8(StateTexts::ProductErased);
        image = QStringLiteral(":/images/state/erased.png");
    } else if (state.CannotBeRewritten()) {
        // Said before a failed rewrite: it is why any rewrite refuses.
        text = QString::fromUtf8(StateTexts::CannotBeRewritten);
        image = QStringLiteral(":/images/state/blocked.png");
    } else if (Failed(record)) {
        // Until the device leaves its place, its failure is not passed
        // over as if it had never been tried.
        text = WindowText(MainTexts::RewriteFailedState);
        failedMark = true;
    } else if (state.NeedsRewrite()) {
        text = QString::fromUtf8(StateTexts::NeedsRewrite);
        image = QStringLiteral(":/images/state/warning.png");
    } else if (state.NeedsReplug()) {
        text = QString::fromUtf8(StateTexts::NeedsReplug);
        image = QStringLiteral(":/images/state/replug.png");
    }
    row.setText(StateColumn, text);
    row.setIcon(StateColumn,
                failedMark ? QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical)
                           : QIcon(QPixmap(image)));
    row.setText(PortColumn, QString::fromStdString(device.Port));
    QString details = ReadDetails(device);
    if (Failed(record))
        details = LastRewriteText(*record) + QLatin1Char('\n') + details;
    for (int column = 0; column < ColumnCount; ++column) {
        row.setToolTip(column, details);
        row.setData(column, Qt::AccessibleDescriptionRole, details);
    }
}

QString TDeviceRow::Details(const DeviceEntry& device, const DeviceRecord* record) {
    QStringList lines;
    // What is under way says so first, then a failure in this run: what
    // the scan read before it may no longer hold.
    const DeviceActivity activity = ActivityOf(record);
    if (activity == DeviceActivity::Rewriting)
        lines << WindowText(MainTexts::Rewriting);
    else if (activity == DeviceActivity::Reconnecting)
        lines << QString::fromUtf8(StateTexts::Reconnecting);
    const bool failed = Failed(record);
    if (failed)
        lines << LastRewriteText(*record);
    lines << ReadDetails(device);
    if (!device.Port.empty())
        lines << WindowText(MainTexts::SerialPortLine).arg(QString::fromStdString(device.Port));
    if (!failed)
        lines << (record != nullptr && record->LastRewrite
                      ? LastRewriteText(*record)
                      : WindowText(MainTexts::NoRewriteThisRun));
    return lines.join(QLatin1Char('\n'));
}

QStringList TDeviceRow::AllStateTexts() {
    QStringList texts;
    for (const char* state :
         {StateTexts::InOrder, StateTexts::NeedsRewrite, StateTexts::CannotBeRewritten,
          StateTexts::NeedsReplug, StateTexts::Reconnecting, StateTexts::HeldElsewhere,
          StateTexts::NoAccess, StateTexts::ProductErased})
        texts << QString::fromUtf8(state);
    texts << WindowText(MainTexts::Rewriting) << WindowText(MainTexts::RewriteFailedState);
    return texts;
}
