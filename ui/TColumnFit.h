#pragma once
#include <initializer_list>

class QTreeView;
class QWidget;

// Gives a list's columns the width of their contents, so that none is cut,
// and tells how wide the list is then; where that is wider than the room
// given, the columns named give up the difference, the first first, each
// down to a least, and their texts wrap onto more lines instead.
class TColumnFit {
public:
    // The list's width once fitted, its frame and scroll bar counted.
    static int Fit(QTreeView* list, std::initializer_list<int> wrapping, int room);
    // The most a window may be wide on its screen, no wider than a 1024-pixel
    // screen, leaving its frame room.
    static int ScreenRoom(const QWidget* window);
};
