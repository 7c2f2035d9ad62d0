/*
 * Collects functions under a mutex and runs them in batches on the thread that calls Drain.
 */
#include "engine/MainThreadQueue.h"

namespace engine {

void MainThreadQueue::Post(std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    if (!closed_) pending_.push_back(std::move(fn));
}

void MainThreadQueue::Drain() {
    for (;;) {
        std::vector<std::function<void()>> batch;
        {
            std::lock_guard lock(mutex_);
            if (pending_.empty()) return;
            batch.swap(pending_);
        }
        // Runs without the lock, so a function may call Post; the outer loop then picks up the new
        // work. Close does not stop a batch already taken.
        for (auto& fn : batch) fn();
    }
}

void MainThreadQueue::Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    pending_.clear();
}

bool MainThreadQueue::Empty() const {
    std::lock_guard lock(mutex_);
    return pending_.empty();
}

}  // namespace engine
