#pragma once
// What runs later: delayed calls of named operations (World::invoke) and routines
// (World::startRoutine). The world owns one and drives it at fixed points of the frame (see
// docs/frame-order.md); its owners' lifetimes end their calls and routines.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/routine.h"
#include "engine/core/value.h"

namespace sr {

class Component;
class GameObject;
struct Clock;
struct OpInfo;

class Scheduler {
public:
    explicit Scheduler(const Clock& clock) : clock_(clock) {
        // Room for a busy frame's calls and routines from the start: the first bursts of play
        // grow nothing.
        for (auto* l : {&calls_, &runningCalls_, &waiting_}) l->reserve(32);
        routines_.reserve(16);
        spareRoutines_.reserve(16);
        for (int i = 0; i < 4; ++i) spareRoutines_.push_back(std::make_unique<RoutineEntry>());
        resumeIds_.reserve(16);
    }
    ~Scheduler() { clear(); }
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // --- delayed calls ---
    void invoke(Component& target, const OpInfo* op, double due, Value arg);
    // Cancels pending calls of `op` (all of them when empty) on the target.
    void cancelInvoke(const Component& target, const std::string& op);
    bool isInvoking(const Component& target, const std::string& op) const;
    // Runs the calls due by `now`, in due order, then scheduling order.
    void runDueCalls(double now);

    // --- routines ---
    RoutineId startRoutine(Component& owner, Routine routine);
    void stopRoutine(RoutineId id);
    void stopAllRoutines(const Component& owner);
    bool routineRunning(RoutineId id) const;
    // Resumes the routines waiting for `kind` whose wait is over.
    void resumeRoutines(WaitKind kind);

    // --- owners that go ---
    // Routines belong to active objects: deactivating one ends those of its components.
    void objectDeactivated(const GameObject* object);
    // Cancels every call and routine whose owner `goes`; calls whose owner is already gone too.
    void cancelOwnedBy(const std::function<bool(const Component&)>& goes);
    // Frees the frames of finished routines (never one that is executing).
    void flushCompletedRoutines();
    // Destroys every routine frame at once: their frames may hold handles into objects.
    void clear();

private:
    struct DelayedCall {
        Handle<Component> target;
        const OpInfo* op;
        double due;
        uint64_t seq;
        Value arg;
    };
    struct RoutineEntry {
        uint64_t id;
        Handle<Component> owner;
        std::coroutine_handle<Routine::promise_type> handle;
        bool running = false;
        bool cancelled = false;
    };

    const Clock& clock_;
    std::vector<DelayedCall> calls_;
    std::vector<DelayedCall> runningCalls_;  // the due calls of this frame, while they run
    std::vector<DelayedCall> waiting_;       // runDueCalls' second list, kept for its storage
    size_t runningCallIndex_ = 0;
    uint64_t nextCallSeq_ = 1;
    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    std::vector<std::unique_ptr<RoutineEntry>> spareRoutines_;  // finished, kept for reuse
    std::vector<uint64_t> resumeIds_;                            // resumeRoutines' list, for its storage
    uint64_t nextRoutineId_ = 1;
};

}  // namespace sr
