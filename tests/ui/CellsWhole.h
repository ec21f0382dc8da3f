#pragma once
#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStringList>
#include <QStyle>
#include <QTextLayout>
#include <QTextOption>
#include <QTreeWidget>

// How many lines `text` takes wrapped at its words within `width`.
inline int Lines(const QFont& font, const QString& text, int width) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines;
}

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
            if (!list->wordWrap() || list->visualItemRect(item).height() <
                                         Lines(list->font(), text, width) * metrics.height())
                cut << text;
        }
    }
    return cut;
}
