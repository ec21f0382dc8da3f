#include "ui/TGiveWayLayout.h"

#include <QStyle>
#include <QWidget>

#include <algorithm>

TGiveWayLayout::TGiveWayLayout(QWidget* parent) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
}

TGiveWayLayout::~TGiveWayLayout() {
    for (const Entry& entry : entries_)
        delete entry.Item;
}

void TGiveWayLayout::AddWidget(QWidget* widget, int keeps, int least) {
    addChildWidget(widget);
    entries_.push_back({new QWidgetItem(widget), keeps, least});
    invalidate();
}

void TGiveWayLayout::AddStretch() {
    entries_.push_back({nullptr, 0, 0});
    invalidate();
}

void TGiveWayLayout::addItem(QLayoutItem* item) {
    entries_.push_back({item, 0, 0});
    invalidate();
}

QLayoutItem* TGiveWayLayout::itemAt(int index) const {
    int at = 0;
    for (const Entry& entry : entries_)
        if (entry.Item != nullptr && at++ == index)
            return entry.Item;
    return nullptr;
}

QLayoutItem* TGiveWayLayout::takeAt(int index) {
    int at = 0;
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->Item != nullptr && at++ == index) {
            QLayoutItem* item = it->Item;
            entries_.erase(it);
            invalidate();
            return item;
        }
    return nullptr;
}

int TGiveWayLayout::count() const {
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                          [](const Entry& e) { return e.Item != nullptr; }));
}

bool TGiveWayLayout::Shown(const Entry& entry) const {
    return entry.Item != nullptr && !entry.Item->isEmpty();
}

int TGiveWayLayout::Spacing() const {
    const int own = spacing();
    if (own >= 0)
        return own;
    const QWidget* parent = parentWidget();
    return parent != nullptr
               ? parent->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, parent)
               : 6;
}

int TGiveWayLayout::Least(const Entry& entry) const {
    const int whole = entry.Item->sizeHint().width();
    return std::min(whole, std::max(entry.Least, entry.Item->minimumSize().width()));
}

int TGiveWayLayout::Gaps() const {
    const auto shown = std::count_if(entries_.begin(), entries_.end(),
                                     [this](const Entry& e) { return Shown(e); });
    return shown > 1 ? static_cast<int>(shown - 1) * Spacing() : 0;
}

QSize TGiveWayLayout::sizeHint() const {
    int width = Gaps();
    int height = 0;
    for (const Entry& entry : entries_)
        if (Shown(entry)) {
            const QSize hint = entry.Item->sizeHint();
            width += hint.width();
            height = std::max(height, hint.height());
        }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

QSize TGiveWayLayout::minimumSize() const {
    int width = Gaps();
    int height = 0;
    for (const Entry& entry : entries_)
        if (Shown(entry)) {
            width += Least(entry);
            height = std::max(height, entry.Item->minimumSize().height());
        }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

Qt::Orientations TGiveWayLayout::expandingDirections() const {
    return Qt::Horizontal;
}

void TGiveWayLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRect area = contentsRect();
    std::vector<int> widths(entries_.size(), 0);
    std::vector<std::size_t> order;
    int room = area.width() - Gaps();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (!Shown(entries_[i]))
            continue;
        widths[i] = Least(entries_[i]);
        room -= widths[i];
        order.push_back(i);
    }
    // The first to keep its room is served first; among equals, the one
    // that stands first.
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        return entries_[a].Keeps < entries_[b].Keeps;
    });
    // Too narrow for even the least widths: the last to keep its room
    // gives up what it would have kept first.
    for (auto it = order.rbegin(); it != order.rend() && room < 0; ++it) {
        const int given = std::min(widths[*it], -room);
        widths[*it] -= given;
        room += given;
    }
    for (const std::size_t i : order) {
        const int more =
            std::max(0, std::min(entries_[i].Item->sizeHint().width() - widths[i], room));
        widths[i] += more;
        room -= more;
    }
    const auto stretches = std::count_if(entries_.begin(), entries_.end(),
                                         [](const Entry& e) { return e.Item == nullptr; });
    int x = area.left();
    bool first = true;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Entry& entry = entries_[i];
        if (entry.Item == nullptr) {
            x += std::max(0, room) / static_cast<int>(stretches);
            continue;
        }
        if (!Shown(entry))
            continue;
        if (!first)
            x += Spacing();
        first = false;
        const int height = std::min(area.height(), entry.Item->sizeHint().height());
        entry.Item->setGeometry(
            QRect(x, area.top() + (area.height() - height) / 2, widths[i], height));
        x += widths[i];
    }
}
