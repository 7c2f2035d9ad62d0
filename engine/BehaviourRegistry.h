#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/FrameCallbackList.h"
#include "engine/Ref.h"

namespace engine {

class Behaviour;

// Every live behaviour of an App, in creation order, and the per-frame calls. Each frame call runs
// over its own list of the behaviours that override it and may run it now (started, enabled, object
// active), so a frame costs nothing for behaviours that are idle or have nothing to do in it. Removal
// during an iteration leaves a hole that is compacted afterwards, so iterations never skip or repeat
// one.
class BehaviourRegistry {
public:
    void Add(Behaviour& b);
    void Remove(Behaviour& b);
    void QueueStart(Behaviour& b);
    // Brings the frame lists up to date after the behaviour started, or its enabled switch or its
    // object's activeInHierarchy changed.
    void Refresh(Behaviour& b);

    // Runs Start for every queued behaviour that is enabled and active (others stay queued).
    void RunStarts();
    void RunFixedUpdate();
    void RunUpdate();
    void RunLateUpdate();

    template <class F>
    void ForEach(F&& fn) {
        ++iterating_;
        for (size_t i = 0; i < items_.size(); ++i)
            if (items_[i]) fn(*items_[i]);
        EndIteration();
    }
    size_t Count() const { return items_.size() - holes_; }

private:
    void EndIteration();
    void SetRunnable(Behaviour& b, bool runnable);

    std::vector<Behaviour*> items_;
    std::vector<Ref<Behaviour>> pendingStart_;
    std::vector<Ref<Behaviour>> startBatch_;
    FrameCallbackList fixedUpdates_;
    FrameCallbackList updates_;
    FrameCallbackList lateUpdates_;
    uint64_t nextSerial_ = 0;
    size_t holes_ = 0;
    int iterating_ = 0;
};

}  // namespace engine
