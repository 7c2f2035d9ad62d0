/*
 * Keeps entries sorted by serial, so joining and leaving find their place by binary search. During
 * a pass, slots are emptied but not removed, which keeps cursor_ valid.
 */
#include "engine/FrameCallbackList.h"

#include <algorithm>

namespace engine {

std::vector<FrameCallbackList::Entry>::iterator FrameCallbackList::Position(uint64_t serial) {
    // Holes keep their serial, so the entries stay sorted with them.
    return std::lower_bound(entries_.begin(), entries_.end(), serial,
                            [](const Entry& e, uint64_t s) { return e.serial < s; });
}

void FrameCallbackList::Insert(Behaviour& behaviour, uint64_t serial) {
    auto at = Position(serial);
    // The serial is already listed: refill its hole, or just overwrite the pointer if it is live.
    if (at != entries_.end() && at->serial == serial) {
        if (!at->behaviour) --holes_;
        at->behaviour = &behaviour;
        return;
    }
    // Taken before the insert, which invalidates the iterator. With cursor_ at 2, an insert at 1
    // or 2 moves the running entry to 3, and cursor_ follows it.
    const size_t index = size_t(at - entries_.begin());
    entries_.insert(at, Entry{serial, &behaviour});
    // Keep the running position on the entry it was at.
    if (running_ && index <= cursor_) ++cursor_;
}

void FrameCallbackList::Erase(uint64_t serial) {
    auto at = Position(serial);
    if (at == entries_.end() || at->serial != serial || !at->behaviour) return;
    at->behaviour = nullptr;
    ++holes_;
    if (!running_) CompactIfSparse();
}

void FrameCallbackList::CompactIfSparse() {
    if (holes_ == 0 || holes_ * 4 < entries_.size()) return;
    std::erase_if(entries_, [](const Entry& e) { return !e.behaviour; });
    holes_ = 0;
}

}  // namespace engine
