#pragma once
#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStringList>
#include <QStyle>
#include <QTreeWidget>

// The cells of a shown list whose text its column cuts: neither whole on
// one line nor, where the list wraps its words, whole on the lines of its
// row.  The header's labels count too.
inline QStringList CutCells(const QTreeWidget* list) {
    const QFontMetrics metrics = list->fontMetrics();
    const int padding =
        2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
    QStringList cut;
    for (int column = 0; column < list->columnCount(); ++column) {
        const int width = list->columnWidth(column) - padding;
        const QString label = list->headerItem()->text(column);
        if (list->header()->sectionSizeHint(column) > list->columnWidth(column))
            cut << QStringLiteral("header: ") + label;
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            const QTreeWidgetItem* item = list->topLevelItem(row);
            const QString text = item->text(column);
            if (metrics.horizontalAdvance(text) <= width)
                continue;
            const int height =
                metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text).height();
            if (!list->wordWrap() || list->visualItemRect(item).height() < height)
                cut << text;
        }
    }
    return cut;
}
