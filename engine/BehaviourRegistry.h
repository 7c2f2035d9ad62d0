#pragma once

#include <cstddef>
#include <vector>

#include "engine/Ref.h"

namespace engine {

class Behaviour;

// Every live behaviour of an App, in creation order, for the per-frame calls. Removal during an
// iteration leaves a hole that is compacted afterwards, so iterations never skip or repeat one.
class BehaviourRegistry {
public:
    void Add(Behaviour& b);
    void Remove(Behaviour& b);
    void QueueStart(Behaviour& b);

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
    template <class F>
    void ForEachRunnable(F&& fn);
    void EndIteration();

    std::vector<Behaviour*> items_;
    std::vector<Ref<Behaviour>> pendingStart_;
    std::vector<Ref<Behaviour>> startBatch_;
    size_t holes_ = 0;
    int iterating_ = 0;
};

}  // namespace engine
