#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/Assert.h"

namespace engine {

class Behaviour;

// The behaviours that take one per-frame call (FixedUpdate, Update or LateUpdate) and may run it
// now, in creation order (by registry serial). Behaviours join and leave as they start, are enabled
// or disabled, and as their objects are activated or deactivated, also during a pass: one that joins
// behind the running position is called in the same pass, one that joins in front of it waits for
// the next, and one that leaves is not called again. Leaving leaves a hole, compacted between passes.
class FrameCallbackList {
public:
    void Insert(Behaviour& behaviour, uint64_t serial);
    void Erase(uint64_t serial);

    template <class F>
    void Run(F&& call) {
        ENGINE_ASSERT(!running_, "FrameCallbackList::Run: a pass is already running");
        running_ = true;
        for (cursor_ = 0; cursor_ < entries_.size(); ++cursor_)
            if (Behaviour* b = entries_[cursor_].behaviour) call(*b);
        running_ = false;
        CompactIfSparse();
    }

    size_t Count() const { return entries_.size() - holes_; }

private:
    struct Entry {
        uint64_t serial;
        Behaviour* behaviour;  // null: a hole left by a behaviour that left during a pass
    };

    std::vector<Entry>::iterator Position(uint64_t serial);
    void CompactIfSparse();

    std::vector<Entry> entries_;
    size_t holes_ = 0;
    size_t cursor_ = 0;
    bool running_ = false;
};

}  // namespace engine
