/*
 * Drives coroutine jobs from registration to the destruction of their frames. A wait notes its
 * kind and a sequence number on the job and queues an entry in one of three lists; the matching
 * Run method checks that entry in its phase and calls Resume. A job leaves the table through
 * Finalize when it ends or through Kill when it is stopped or orphaned, and both settle its task
 * and may resume its parent. Jobs are looked up again by id after a resume, since running one can
 * remove others.
 */
#include "engine/Scheduler.h"

#include <algorithm>

#include "engine/App.h"
#include "engine/Task.h"

namespace engine {

Scheduler::Scheduler(App& app) : app_(app) {}

Scheduler::~Scheduler() {
    // Destroy every remaining frame; nothing is resumed any more.
    shuttingDown_ = true;
    while (jobs_.Count() > 0) jobs_.ForEach([&](Job& job) { Kill(job); });
}

Scheduler::Job* Scheduler::Find(JobId id) const {
    return jobs_.Find(ToSlot(id));
}

std::unique_ptr<Scheduler::Job> Scheduler::Take(JobId id) {
    return jobs_.Remove(ToSlot(id));
}

JobId Scheduler::Register(std::coroutine_handle<> handle, JobKind kind, std::shared_ptr<ObjectHandle> owner,
                          std::string key) {
    auto job = std::make_unique<Job>();
    job->kind = kind;
    job->handle = handle;
    job->hasOwner = owner != nullptr;
    job->owner = std::move(owner);
    job->key = std::move(key);
    Job& added = *job;
    // Slot 0 at generation 0 gives id 1; reused at generation 1 it gives 4294967297. No id is 0,
    // which lets a parent of 0 mean none.
    added.id = ToJobId(jobs_.Add(std::move(job)));
    return added.id;
}

JobId Scheduler::RegisterChild(std::coroutine_handle<> handle, JobId parent) {
    Job* p = Find(parent);
    JobId id = Register(handle, p ? p->kind : JobKind::Coroutine, p && p->hasOwner ? p->owner : nullptr,
                        p ? p->key : std::string());
    return id;
}

void Scheduler::Resume(JobId id) {
    if (shuttingDown_) return;
    Job* job = Find(id);
    if (!job || job->inResume) return;
    if (job->stopped || job->OwnerGone()) {
        Kill(*job);
        return;
    }
    // Cleared before resuming, because the body may set its next wait during the call.
    job->wait = WaitKind::None;
    job->predicate = nullptr;
    job->inResume = true;
    job->handle.resume();
    // The job may have been killed meanwhile (its owner destroyed from inside it cannot happen,
    // since destroys are deferred, but Stop from inside can): look it up again.
    job = Find(id);
    if (!job) return;
    job->inResume = false;
    if (job->finished)
        Finalize(id, true);
    else if (job->stopped)
        Kill(*job);
}

bool Scheduler::Finishing(JobId id) {
    Job* job = Find(id);
    if (!job) return false;
    // Inside Resume the frame is still executing, so its destruction is left to Resume. Otherwise
    // the job runs outside it, as on an eager first run, and is finalized at once while the caller
    // destroys the frame.
    if (job->inResume) {
        job->finished = true;
        return true;
    }
    Finalize(id, false);
    return false;
}

void Scheduler::Finalize(JobId id, bool destroyFrame) {
    // Out of the table first, so code run by the steps below no longer finds this id. The task
    // completes before the parent resumes.
    std::unique_ptr<Job> job = Take(id);
    if (!job) return;
    if (destroyFrame) job->handle.destroy();
    if (job->task) job->task->Complete();
    if (job->parent) Resume(job->parent);
}

void Scheduler::Kill(Job& job) {
    // Taking the job first makes a nested Kill or Stop of the same id, say from a local's
    // destructor, do nothing.
    std::unique_ptr<Job> owned = Take(job.id);
    if (!owned) return;
    // Destroying the frame destroys its locals, including awaiters of other jobs; those other jobs
    // find their parent gone and carry on alone.
    owned->handle.destroy();
    if (owned->task) owned->task->Cancel();
    if (owned->parent) {
        // A child killed on its own (not with its parent) lets the parent continue.
        if (Job* parent = Find(owned->parent); parent && !parent->OwnerGone() && !parent->stopped)
            Resume(owned->parent);
    }
}

void Scheduler::Stop(JobId id) {
    Job* job = Find(id);
    if (!job) return;
    if (job->inResume) {
        job->stopped = true;  // the current step finishes; Resume destroys it afterwards
        return;
    }
    job->parent = 0;  // stopping a coroutine does not resume whoever waited on it
    Kill(*job);
}

void Scheduler::StopOwnedBy(const Object* owner, std::initializer_list<JobKind> kinds) {
    if (!owner) return;
    const auto& handle = owner->handle();
    // Ids are collected before stopping, since one Stop can end other listed jobs; an id already
    // gone is then ignored.
    std::vector<JobId> doomed;
    jobs_.ForEach([&](const Job& job) {
        if (!job.hasOwner || job.owner != handle) return;
        if (kinds.size() && std::find(kinds.begin(), kinds.end(), job.kind) == kinds.end()) return;
        doomed.push_back(job.id);
    });
    for (JobId id : doomed) Stop(id);
}

void Scheduler::StopOwnedByWithKey(const Object* owner, JobKind kind, const std::string& key) {
    if (!owner) return;
    std::vector<JobId> doomed;
    jobs_.ForEach([&](const Job& job) {
        if (job.hasOwner && job.owner == owner->handle() && job.kind == kind && job.key == key)
            doomed.push_back(job.id);
    });
    for (JobId id : doomed) Stop(id);
}

bool Scheduler::HasOwnedByWithKey(const Object* owner, JobKind kind, const std::string& key) const {
    if (!owner) return false;
    bool found = false;
    jobs_.ForEach([&](const Job& job) {
        found = found || (job.hasOwner && job.owner == owner->handle() && job.kind == kind &&
                          job.key == key && !job.stopped);
    });
    return found;
}

void Scheduler::WaitFrames(JobId id, WaitKind kind, double seconds, std::function<bool()> predicate) {
    Job* job = Find(id);
    if (!job) return;
    Time& time = app_.time();
    job->wait = kind;
    // Outdates entries of earlier waits: an entry queued with 3 is skipped once the job counts 4.
    job->waitSeq++;
    job->waitFrame = time.frameCount;
    job->predicate = std::move(predicate);
    // Made absolute here: at time 10, a wait of 0.5 ends on the first check in a later frame at
    // 10.5 or more.
    if (kind == WaitKind::Seconds) job->until = time.time + seconds;
    if (kind == WaitKind::SecondsRealtime) job->until = time.unscaledTime + seconds;
    WaitEntry entry{id, job->waitSeq};
    switch (kind) {
        case WaitKind::EndOfFrame:
            endOfFrameWaits_.push_back(entry);
            break;
        case WaitKind::FixedUpdate:
            fixedWaits_.push_back(entry);
            break;
        default:
            frameWaits_.push_back(entry);
            break;
    }
}

void Scheduler::LinkChild(JobId parent, JobId child) {
    if (Job* c = Find(child)) {
        c->parent = parent;
        if (Job* p = Find(parent)) {
            p->wait = WaitKind::Other;
            // An entry still queued for the parent goes stale, so a timer cannot resume it before
            // the child ends.
            p->waitSeq++;
        }
    }
}

void Scheduler::SetTaskState(JobId id, std::shared_ptr<TaskStateBase> state) {
    if (Job* job = Find(id)) job->task = std::move(state);
}

void Scheduler::RunList(std::vector<WaitEntry>& list, WaitKind kind) {
    if (list.empty()) return;
    scratch_.clear();
    scratch_.swap(list);  // waits added while running go to the (now empty) list for later
    const Time& time = app_.time();
    const int64_t frame = time.frameCount;
    for (size_t i = 0; i < scratch_.size(); ++i) {
        WaitEntry entry = scratch_[i];
        Job* job = Find(entry.id);
        if (!job || job->waitSeq != entry.seq) continue;  // finished, killed or waiting on something else
        if (job->stopped || job->OwnerGone()) {
            Kill(*job);
            continue;
        }
        bool ready = false;
        switch (job->wait) {
            case WaitKind::NextFrame:
                // A wait begun in frame 7 is ready from frame 8 on. The timed and predicate waits
                // below keep the same rule, so zero seconds still costs a frame.
                ready = job->waitFrame < frame;
                break;
            case WaitKind::Seconds:
                ready = job->waitFrame < frame && time.time >= job->until;
                break;
            case WaitKind::SecondsRealtime:
                ready = job->waitFrame < frame && time.unscaledTime >= job->until;
                break;
            case WaitKind::Predicate:
                ready = job->waitFrame < frame && job->predicate && job->predicate();
                break;
            case WaitKind::EndOfFrame:
            case WaitKind::FixedUpdate:
                // No frame check, so a wait begun earlier in the same frame can end in it; one
                // begun during this pass waits for the next.
                ready = true;
                break;
            default:
                continue;
        }
        (void)kind;
        if (ready)
            Resume(entry.id);
        else
            list.push_back(entry);
    }
    scratch_.clear();
}

void Scheduler::RunFixedUpdateWaits() {
    RunList(fixedWaits_, WaitKind::FixedUpdate);
}
void Scheduler::RunFrameWaits() {
    RunList(frameWaits_, WaitKind::NextFrame);
}
void Scheduler::RunEndOfFrameWaits() {
    RunList(endOfFrameWaits_, WaitKind::EndOfFrame);
}

}  // namespace engine
