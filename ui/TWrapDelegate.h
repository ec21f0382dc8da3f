#pragma once
#include <QStyledItemDelegate>

class QTreeView;

// Draws a list's cells as Qt's own delegate does, but makes each row as
// tall as the cell's words need once wrapped at its column's width, which
// a tree view does not tell its delegate.
class TWrapDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit TWrapDelegate(QTreeView* list);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QTreeView* list_;
};
