#pragma once

class QTreeView;
class QWidget;

// Gives a list's columns the width of their contents, so that none is cut,
// and tells how wide the list is then; where that is wider than the room
// given, one column gives up the difference, down to a least, and its
// texts wrap onto more lines instead.
class TColumnFit {
public:
    // The list's width once fitted, its frame and scroll bar counted.
    static int Fit(QTreeView* list, int wraps, int room);
    // The most a window may be wide on its screen, no wider than a 1024-pixel
    // screen, leaving its frame room.
    static int ScreenRoom(const QWidget* window);
};
