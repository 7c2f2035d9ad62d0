/*
 * Keeps two views of the behaviours: items_, with a slot for each registered one, and three frame
 * lists holding those that may run now. Add fills items_; RunStarts later marks the behaviour
 * started and calls Refresh, which puts it in the frame lists if it is also enabled and active.
 * Remove takes it out of both views, so neither keeps a raw pointer to it. Each behaviour stores
 * its own slot index and serial, which makes removal a direct lookup.
 */
#include "engine/BehaviourRegistry.h"

#include <algorithm>

#include "engine/Behaviour.h"
#include "engine/GameObject.h"

namespace engine {

void BehaviourRegistry::Add(Behaviour& b) {
    b.registryIndex_ = items_.size();
    // Serials never change, while compaction moves slot indexes, so the frame lists sort by
    // serial.
    b.registrySerial_ = ++nextSerial_;
    items_.push_back(&b);
}

void BehaviourRegistry::Remove(Behaviour& b) {
    if (b.registryIndex_ >= items_.size() || items_[b.registryIndex_] != &b) return;
    SetRunnable(b, false);
    items_[b.registryIndex_] = nullptr;
    // Makes a second Remove, or a late Refresh, see the behaviour as unregistered.
    b.registryIndex_ = SIZE_MAX;
    ++holes_;
    // Called for its compaction: with no iteration open the count drops to -1 and is reset to 0.
    if (iterating_ == 0) EndIteration();
}

void BehaviourRegistry::EndIteration() {
    if (--iterating_ > 0) return;
    iterating_ = 0;
    if (holes_ == 0 || holes_ * 4 < items_.size()) return;  // compact once holes are a quarter
    size_t out = 0;
    for (Behaviour* b : items_) {
        if (!b) continue;
        b->registryIndex_ = out;
        items_[out++] = b;
    }
    items_.resize(out);
    holes_ = 0;
}

void BehaviourRegistry::Refresh(Behaviour& b) {
    const bool registered = b.registryIndex_ < items_.size() && items_[b.registryIndex_] == &b;
    SetRunnable(b, registered && b.started_ && b.enabled_ && b.gameObject().activeInHierarchy());
}

void BehaviourRegistry::SetRunnable(Behaviour& b, bool runnable) {
    if (b.runnable_ == runnable) return;
    b.runnable_ = runnable;
    const uint8_t calls = b.frameCallbacks_;
    const std::pair<FrameCallback, FrameCallbackList*> lists[] = {
        {FrameCallback::FixedUpdate, &fixedUpdates_},
        {FrameCallback::Update, &updates_},
        {FrameCallback::LateUpdate, &lateUpdates_},
    };
    for (auto [call, list] : lists) {
        if (!(calls & uint8_t(call))) continue;
        if (runnable)
            list->Insert(b, b.registrySerial_);
        else
            list->Erase(b.registrySerial_);
    }
}

void BehaviourRegistry::QueueStart(Behaviour& b) {
    pendingStart_.emplace_back(b);
}

void BehaviourRegistry::RunStarts() {
    // Starts may create behaviours that queue their own Start: keep going until none is runnable.
    while (!pendingStart_.empty()) {
        startBatch_.clear();
        startBatch_.swap(pendingStart_);
        bool ranAny = false;
        for (auto& ref : startBatch_) {
            Behaviour* b = ref.Get();
            if (!b || b->started_) continue;
            if (!b->enabled_ || !b->gameObject().activeInHierarchy()) {
                pendingStart_.push_back(ref);
                continue;
            }
            // Set before Refresh, which reads it, and before Start, so a duplicate queue entry is
            // skipped.
            b->started_ = true;
            Refresh(*b);
            ranAny = true;
            b->Start();
        }
        // Entries put back above would otherwise keep this loop spinning; they wait for the next
        // call.
        if (!ranAny) break;
    }
}

void BehaviourRegistry::RunFixedUpdate() {
    fixedUpdates_.Run([](Behaviour& b) { b.FixedUpdate(); });
}
void BehaviourRegistry::RunUpdate() {
    updates_.Run([](Behaviour& b) { b.Update(); });
}
void BehaviourRegistry::RunLateUpdate() {
    lateUpdates_.Run([](Behaviour& b) { b.LateUpdate(); });
}

}  // namespace engine
