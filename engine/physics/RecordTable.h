#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/physics/PhysicsIds.h"

namespace engine {

// The physics world's records of one kind, found by id. Records stay where they are while they
// live, so the world may point at them; released slots are reused under a new generation.
template <class T>
class RecordTable {
public:
    using Id = PhysicsId<T>;

    Id Add(std::unique_ptr<T> record) {
        uint32_t index;
        if (free_.empty()) {
            index = uint32_t(slots_.size());
            slots_.emplace_back();
        } else {
            index = free_.back();
            free_.pop_back();
        }
        Slot& slot = slots_[index];
        slot.record = std::move(record);
        return Id{index, slot.generation};
    }

    T* Find(Id id) const {
        if (id.index >= slots_.size()) return nullptr;
        const Slot& slot = slots_[id.index];
        return slot.generation == id.generation ? slot.record.get() : nullptr;
    }

    // Hands the record back to the caller, who frees it; the id finds nothing afterwards.
    std::unique_ptr<T> Remove(Id id) {
        if (!Find(id)) return nullptr;
        Slot& slot = slots_[id.index];
        ++slot.generation;
        free_.push_back(id.index);
        return std::move(slot.record);
    }

    template <class F>
    void ForEach(F&& fn) const {
        for (const Slot& slot : slots_)
            if (slot.record) fn(*slot.record);
    }

private:
    struct Slot {
        uint32_t generation = 0;
        std::unique_ptr<T> record;
    };
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
};

}  // namespace engine
