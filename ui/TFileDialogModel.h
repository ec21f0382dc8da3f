#pragma once
#include <QIdentityProxyModel>

// Qt's file dialog's list with its files' sizes and dates in the program's
// locale (QLocale's default, Russian), which Qt's own model takes from the
// system's: under an English or C locale it would say "3 Jan 2027" and
// "2.93 KiB" among Russian words.  Sizes count in kilobytes of 1024 bytes,
// as Windows counts them.
class TFileDialogModel : public QIdentityProxyModel {
    Q_OBJECT

public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};
