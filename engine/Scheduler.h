#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/SlotTable.h"

namespace engine {

class App;
struct TaskStateBase;

using JobId = uint64_t;

enum class JobKind {
    Coroutine,  // started by Behaviour::StartCoroutine; stops when its object is deactivated
    Task,       // an engine::Task coroutine frame; ends only when done or when its owner is destroyed
    Invoke,     // a timed call; ends when done, cancelled or when its owner is destroyed
};

enum class WaitKind { None, NextFrame, Seconds, SecondsRealtime, Predicate, EndOfFrame, FixedUpdate, Other };

// Runs the App's coroutine frames. Every frame is a job with an optional owner: a job whose owner has
// been destroyed is destroyed instead of resumed, so no coroutine ever runs on a dead component.
// Main thread only.
class Scheduler {
public:
    explicit Scheduler(App& app);
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    JobId Register(std::coroutine_handle<> handle, JobKind kind, std::shared_ptr<ObjectHandle> owner,
                   std::string key = {});
    // Registers a child coroutine that shares the parent job's owner and kind.
    JobId RegisterChild(std::coroutine_handle<> handle, JobId parent);
    // Runs the job until its next wait (or its end). Destroys it instead when stopped or orphaned.
    void Resume(JobId id);
    // Stops a job: it never resumes. From inside the job itself, the current step finishes first.
    void Stop(JobId id);
    // Stops every job of `owner`; `kinds` filters (empty = all kinds).
    void StopOwnedBy(const Object* owner, std::initializer_list<JobKind> kinds = {});
    void StopOwnedByWithKey(const Object* owner, JobKind kind, const std::string& key);
    bool HasOwnedByWithKey(const Object* owner, JobKind kind, const std::string& key) const;
    bool IsAlive(JobId id) const { return Find(id) != nullptr; }

    // Called by awaitables from inside await_suspend.
    void WaitFrames(JobId id, WaitKind kind, double until = 0, std::function<bool()> predicate = {});
    // Called by the final awaiter: true when the scheduler will destroy the frame after the current
    // resume returns, false when the caller must destroy it now (the job is forgotten either way).
    bool Finishing(JobId id);
    // Makes `parent` resume when `child` finishes.
    void LinkChild(JobId parent, JobId child);
    void SetTaskState(JobId id, std::shared_ptr<TaskStateBase> state);

    // Frame phases, called by the App.
    void RunFixedUpdateWaits();
    void RunFrameWaits();
    void RunEndOfFrameWaits();

    size_t JobCount() const { return jobs_.Count(); }
    App& app() const { return app_; }

private:
    struct Job {
        JobId id = 0;
        JobKind kind = JobKind::Task;
        std::coroutine_handle<> handle;
        std::shared_ptr<ObjectHandle> owner;
        bool hasOwner = false;
        std::string key;
        bool stopped = false;
        bool inResume = false;
        bool finished = false;
        WaitKind wait = WaitKind::None;
        uint32_t waitSeq = 0;
        int64_t waitFrame = 0;
        double until = 0;
        std::function<bool()> predicate;
        JobId parent = 0;
        std::shared_ptr<TaskStateBase> task;
        bool OwnerGone() const { return hasOwner && !(owner && owner->target); }
    };
    struct WaitEntry {
        JobId id;
        uint32_t seq;
    };

    // A job id is its slot's index plus one in the low 32 bits and the slot's generation above, so
    // finding a job is an index and a compare, and an old id never finds the slot's next job.
    static JobId ToJobId(SlotId<Job> slot) {
        return (JobId(slot.generation) << 32) | (JobId(slot.index) + 1);
    }
    static SlotId<Job> ToSlot(JobId id) { return {uint32_t(id) - 1, uint32_t(id >> 32)}; }

    Job* Find(JobId id) const;
    // Takes the job out of its slot, which is free for reuse afterwards.
    std::unique_ptr<Job> Take(JobId id);
    void Kill(Job& job);
    void Finalize(JobId id, bool destroyFrame);
    void RunList(std::vector<WaitEntry>& list, WaitKind kind);

    App& app_;
    SlotTable<Job> jobs_;
    std::vector<WaitEntry> frameWaits_, endOfFrameWaits_, fixedWaits_, scratch_;
    bool shuttingDown_ = false;
};

// Base of every engine coroutine promise: the job it runs as.
struct JobPromise {
    Scheduler* scheduler = nullptr;
    JobId job = 0;
};

}  // namespace engine
