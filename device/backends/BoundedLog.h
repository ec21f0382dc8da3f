#pragma once
#include <cstddef>
#include <deque>
#include <stdexcept>
#include <utility>

// A log that keeps only its latest entries, so that a bus left running for
// days does not grow with every call, while each entry keeps the index it
// was logged at: the indexes keep rising, and one still kept names the
// same entry as when it was logged.  It iterates over the entries kept.
template <typename T> class BoundedLog {
public:
    explicit BoundedLog(std::size_t keep) : keep_(keep) {}

    void push_back(T entry) {
        entries_.push_back(std::move(entry));
        if (entries_.size() > keep_) {
            entries_.pop_front();
            ++dropped_;
        }
    }
    // How many were logged since the last clear, kept or not: the index the
    // next one gets.
    std::size_t size() const { return dropped_ + entries_.size(); }
    bool empty() const { return size() == 0; }
    // The first index still kept.
    std::size_t FirstKept() const { return dropped_; }
    // The entry logged at `index`; std::out_of_range for one no longer kept.
    const T& operator[](std::size_t index) const {
        if (index < dropped_ || index >= size())
            throw std::out_of_range("BoundedLog: not kept");
        return entries_[index - dropped_];
    }
    const T& front() const { return entries_.front(); }
    const T& back() const { return entries_.back(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    void clear() {
        entries_.clear();
        dropped_ = 0;
    }

private:
    std::size_t keep_;
    std::deque<T> entries_;
    std::size_t dropped_ = 0;
};
