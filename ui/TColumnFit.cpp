#include "ui/TColumnFit.h"

#include "ui/TWrapDelegate.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTreeView>

#include <algorithm>

namespace {

// The screen the windows are made for, and what a window manager's frame
// takes of its width.
constexpr int DesignedScreenWidth = 1024;
constexpr int FrameAllowance = 16;
// What a wrapping column keeps, in the list's average letters.
constexpr int LeastWrappedLetters = 16;

} // namespace

int TColumnFit::Fit(QTreeView* list, std::initializer_list<int> wrapping, int room) {
    QHeaderView* header = list->header();
    // Its own width decides, not the room the list happens to have now.
    header->setStretchLastSection(false);
    int columns = 0;
    for (int column = 0; column < header->count(); ++column) {
        list->resizeColumnToContents(column);
        columns += list->columnWidth(column);
    }
    const int chrome = 2 * list->frameWidth() +
                       list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    const int letters = LeastWrappedLetters * list->fontMetrics().averageCharWidth();
    for (const int column : wrapping) {
        const int over = columns + chrome - room;
        if (over <= 0)
            break;
        // The header's label does not wrap: it stays whole.
        const int wide = list->columnWidth(column);
        const int least = std::min(wide, std::max(letters, header->sectionSizeHint(column)));
        const int width = std::max(least, wide - over);
        if (width == wide)
            continue;
        columns -= wide - width;
        list->setColumnWidth(column, width);
        list->setItemDelegateForColumn(column, new TWrapDelegate(list));
        list->setWordWrap(true);
        list->setTextElideMode(Qt::ElideNone);
    }
    header->setStretchLastSection(true);
    return columns + chrome;
}

int TColumnFit::ScreenRoom(const QWidget* window) {
    const QScreen* screen = window->screen();
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    const int available =
        screen != nullptr ? screen->availableGeometry().width() : DesignedScreenWidth;
    return std::min(available, DesignedScreenWidth) - FrameAllowance;
}
