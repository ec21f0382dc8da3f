#include "ui/TWrapDelegate.h"

#include <QTreeView>

TWrapDelegate::TWrapDelegate(QTreeView* list) : QStyledItemDelegate(list), list_(list) {}

QSize TWrapDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The style wraps the words only within a rectangle that is valid, a
    // height included; the lines then take what height they need.
    QStyleOptionViewItem wrapped = option;
    wrapped.rect = QRect(0, 0, list_->columnWidth(index.column()), 1);
    return QStyledItemDelegate::sizeHint(wrapped, index);
}
