#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

// The id of an entry of a SlotTable<T>. An id of a removed entry never finds the entry that later
// takes its slot.
template <class T>
struct SlotId {
    uint32_t index = UINT32_MAX;
    uint32_t generation = 0;
    explicit operator bool() const { return index != UINT32_MAX; }
};

// Owned entries found by id in constant time: an index and a generation compare. Entries stay where
// they are while they live, so their owner may point at them; removed slots are reused under a new
// generation. T may be incomplete where the table is only declared.
template <class T>
class SlotTable {
public:
    using Id = SlotId<T>;

    Id Add(std::unique_ptr<T> entry) {
        uint32_t index;
        if (free_.empty()) {
            index = uint32_t(slots_.size());
            slots_.emplace_back();
        } else {
            index = free_.back();
            free_.pop_back();
        }
        Slot& slot = slots_[index];
        slot.entry = std::move(entry);
        ++count_;
        return Id{index, slot.generation};
    }

    T* Find(Id id) const {
        if (id.index >= slots_.size()) return nullptr;
        const Slot& slot = slots_[id.index];
        return slot.generation == id.generation ? slot.entry.get() : nullptr;
    }

    // Hands the entry back to the caller; the id finds nothing afterwards.
    std::unique_ptr<T> Remove(Id id) {
        if (!Find(id)) return nullptr;
        Slot& slot = slots_[id.index];
        ++slot.generation;
        free_.push_back(id.index);
        --count_;
        return std::move(slot.entry);
    }

    // Visits the entries in slot order; `fn` may add and remove entries (added ones may be visited).
    template <class F>
    void ForEach(F&& fn) const {
        for (size_t i = 0; i < slots_.size(); ++i)
            if (T* entry = slots_[i].entry.get()) fn(*entry);
    }

    size_t Count() const { return count_; }

private:
    struct Slot {
        uint32_t generation = 0;
        std::unique_ptr<T> entry;
    };
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
    size_t count_ = 0;
};

}  // namespace engine
