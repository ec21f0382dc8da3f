#include "ui/TFileDialogModel.h"

#include "ui/WindowTexts.h"

#include <QDateTime>
#include <QFileSystemModel>
#include <QLocale>

namespace {

// Qt's file model's columns.
constexpr int SizeColumn = 1;
constexpr int DateColumn = 3;

} // namespace

QVariant TFileDialogModel::data(const QModelIndex& index, int role) const {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || files == nullptr ||
        (index.column() != SizeColumn && index.column() != DateColumn))
        return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    const QLocale locale;
    if (index.column() == DateColumn)
        return locale.toString(files->lastModified(source), QLocale::ShortFormat);
    if (files->isDir(source))
        return QIdentityProxyModel::data(index, role);
    const qint64 bytes = files->size(source);
    // Qt's Russian word for bytes fits few counts: the unit's sign does all.
    if (bytes < 1024)
        return WindowText(MainTexts::FileSizeBytes).arg(locale.toString(bytes));
    return locale.formattedDataSize(bytes, 2, QLocale::DataSizeTraditionalFormat);
}
