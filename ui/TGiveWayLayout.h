#pragma once
#include <QLayout>

#include <vector>

// A row whose widgets give way in an order of their own where the row is
// narrower than they would be: each keeps its least width, then the room
// left goes to them one by one, the first to keep its room first, up to
// what each would take; one that still lacks room is cut (an eliding
// label shows less of its text).  Nothing in the row widens the window:
// the row asks for its widgets' least widths only.  They stand in the
// order added; a stretch takes what room is left over.
class TGiveWayLayout : public QLayout {
    Q_OBJECT

public:
    explicit TGiveWayLayout(QWidget* parent = nullptr);
    ~TGiveWayLayout() override;

    // `keeps`: the lower, the later it gives way; `least`: the width it
    // keeps while there is room for it (its own least width when smaller).
    void AddWidget(QWidget* widget, int keeps, int least = 0);
    void AddStretch();

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect& rect) override;

private:
    struct Entry {
        QLayoutItem* Item = nullptr; // null for the stretch
        int Keeps = 0;
        int Least = 0;
    };
    // The entries that take room now: a hidden widget takes none.
    bool Shown(const Entry& entry) const;
    int Spacing() const;
    int Least(const Entry& entry) const;
    int Gaps() const;

    std::vector<Entry> entries_;
};
