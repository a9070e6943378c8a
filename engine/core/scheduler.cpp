#include "engine/core/scheduler.h"

#include <algorithm>
#include <mutex>

#include "engine/core/clock.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/type_registry.h"

#if defined(SR_SANITIZED) && __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#define SR_POISON_FRAMES 1
#else
#define SR_POISON_FRAMES 0
#endif

namespace sr {

// --- routines: the awaiter records what the routine waits for ---

void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::error(std::string("routine ended by an exception: ") + e.what());
    } catch (...) {
        Log::error("routine ended by an unknown exception");
    }
}

void Routine::promise_type::Awaiter::await_suspend(std::coroutine_handle<promise_type> h) const {
    promise_type& p = h.promise();
    p.wait = kind;
    if (!p.clock) return;
    const Clock& c = *p.clock;
    if (kind == WaitKind::Seconds)
        p.until = (c.inFixedStep ? c.fixedTime : c.time) + amount;
    else if (kind == WaitKind::RealSeconds)
        p.until = c.realTime + amount;
}

// --- routine frames: recycled blocks by size class ---

namespace {

struct FreeBlock {
    FreeBlock* next;
};

#if SR_POISON_FRAMES
// A recycled block may not be touched until it is handed out again; its link stays readable, so
// that the leak checker sees the blocks parked behind it.
void hideBlock(void* p, std::size_t n) {
    ASAN_POISON_MEMORY_REGION(static_cast<char*>(p) + sizeof(FreeBlock), n - sizeof(FreeBlock));
}
void showBlock(void* p, std::size_t n) { ASAN_UNPOISON_MEMORY_REGION(p, n); }
#else
void hideBlock(void*, std::size_t) {}
void showBlock(void*, std::size_t) {}
#endif

constexpr std::size_t kFrameGrain = 64;
constexpr std::size_t kFrameClasses = 32;  // frames up to 2 KiB are recycled; larger ones are not

// Process-wide and never destroyed: a frame may be freed during static destruction, and the
// blocks parked here at exit stay reachable.
std::mutex gFrameLock;
FreeBlock* gFreeFrames[kFrameClasses] = {};

std::size_t frameClass(std::size_t size) { return (size + kFrameGrain - 1) / kFrameGrain; }

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    const std::size_t k = frameClass(size);
    if (k < kFrameClasses) {
        std::lock_guard<std::mutex> lock(gFrameLock);
        if (FreeBlock* b = gFreeFrames[k]) {
            showBlock(b, k * kFrameGrain);
            gFreeFrames[k] = b->next;
            return b;
        }
        return ::operator new(k * kFrameGrain);
    }
    return ::operator new(size);
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    if (!frame) return;
    const std::size_t k = frameClass(size);
    if (k >= kFrameClasses) return ::operator delete(frame);
    std::lock_guard<std::mutex> lock(gFrameLock);
    auto* b = static_cast<FreeBlock*>(frame);
    b->next = gFreeFrames[k];
    gFreeFrames[k] = b;
    hideBlock(b, k * kFrameGrain);
}

// --- delayed calls ---

void Scheduler::invoke(Component& target, const OpInfo* op, double due, Value arg) {
    calls_.push_back({Handle<Component>(&target), op, due, nextCallSeq_++, std::move(arg)});
}

void Scheduler::cancelInvoke(const Component& target, const std::string& op) {
    auto match = [&](const DelayedCall& c) {
        return c.target.get() == &target && (op.empty() || c.op->name == op);
    };
    std::erase_if(calls_, match);
    // Calls already taken out to run this frame are cancelled too.
    for (auto& c : runningCalls_)
        if (match(c)) c.target.reset();
}

bool Scheduler::isInvoking(const Component& target, const std::string& op) const {
    for (auto& c : calls_)
        if (c.target.get() == &target && c.op->name == op) return true;
    for (size_t i = runningCallIndex_; i < runningCalls_.size(); ++i)
        if (runningCalls_[i].target.get() == &target && runningCalls_[i].op->name == op) return true;
    return false;
}

void Scheduler::runDueCalls(double now) {
    // Calls scheduled by the calls below wait for a later frame even with zero delay. The
    // waiting calls move to a second list that swaps with the first, so both keep their storage.
    waiting_.clear();
    runningCalls_.clear();
    for (auto& c : calls_) {
        if (!c.target) continue;  // its owner is gone: cancelled
        (c.due <= now ? runningCalls_ : waiting_).push_back(std::move(c));
    }
    std::swap(calls_, waiting_);
    waiting_.clear();
    // Sequence numbers are unique, so a plain sort is stable here (and needs no buffer).
    std::sort(runningCalls_.begin(), runningCalls_.end(), [](const DelayedCall& a, const DelayedCall& b) {
        return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    for (runningCallIndex_ = 0; runningCallIndex_ < runningCalls_.size(); ++runningCallIndex_) {
        DelayedCall& c = runningCalls_[runningCallIndex_];
        Component* t = c.target.get();
        if (!t) continue;
        // Taken out before the call: cancelling its own op inside it must not stop it twice,
        // and isInvoking inside it reads false for this call.
        const OpInfo* op = c.op;
        Value arg = std::move(c.arg);
        c.target.reset();
        op->call(*t, arg);
    }
    runningCalls_.clear();
    runningCallIndex_ = 0;
}

// --- routines ---

RoutineId Scheduler::startRoutine(Component& owner, Routine routine) {
    auto h = routine.release();
    if (!h) return {};
    if (!owner.gameObject().activeInHierarchy() || owner.destroyRequested()) {
        Log::warn("routine not started: '" + owner.gameObject().name() + "' is inactive");
        h.destroy();
        return {};
    }
    h.promise().clock = &clock_;
    std::unique_ptr<RoutineEntry> entry;
    if (!spareRoutines_.empty()) {
        entry = std::move(spareRoutines_.back());
        spareRoutines_.pop_back();
        *entry = RoutineEntry{};
    } else {
        entry = std::make_unique<RoutineEntry>();
    }
    entry->id = nextRoutineId_++;
    entry->owner = Handle<Component>(&owner);
    entry->handle = h;
    RoutineEntry* raw = entry.get();
    routines_.push_back(std::move(entry));
    RoutineId id{raw->id};
    // The first pass runs now, inside this call.
    raw->running = true;
    h.resume();
    raw->running = false;
    flushCompletedRoutines();
    return id;
}

void Scheduler::stopRoutine(RoutineId id) {
    for (auto& r : routines_)
        if (r->id == id.value) r->cancelled = true;
    flushCompletedRoutines();
}

void Scheduler::stopAllRoutines(const Component& owner) {
    for (auto& r : routines_)
        if (r->owner.get() == &owner) r->cancelled = true;
    flushCompletedRoutines();
}

bool Scheduler::routineRunning(RoutineId id) const {
    for (auto& r : routines_)
        if (r->id == id.value) return !r->cancelled && r->handle && !r->handle.done();
    return false;
}

void Scheduler::flushCompletedRoutines() {
    // Finished entries are kept for the next routine to start, in place of freeing them.
    size_t kept = 0;
    for (size_t i = 0; i < routines_.size(); ++i) {
        std::unique_ptr<RoutineEntry>& r = routines_[i];
        const bool finished = !r->running && (r->cancelled || !r->handle || r->handle.done() || !r->owner);
        if (!finished) {
            if (kept != i) routines_[kept] = std::move(r);
            ++kept;
            continue;
        }
        if (r->handle) r->handle.destroy();
        r->handle = nullptr;
        r->owner.reset();
        spareRoutines_.push_back(std::move(r));
    }
    routines_.erase(routines_.begin() + std::ptrdiff_t(kept), routines_.end());
}

void Scheduler::resumeRoutines(WaitKind kind) {
    // The routines to resume are fixed first: those started meanwhile wait for the next time.
    // The list is borrowed from the scheduler for its storage.
    std::vector<uint64_t> ids;
    ids.swap(resumeIds_);
    ids.clear();
    for (auto& r : routines_)
        if (!r->cancelled && r->handle && r->handle.promise().wait == kind) ids.push_back(r->id);
    for (uint64_t id : ids) {
        RoutineEntry* e = nullptr;
        for (auto& r : routines_)
            if (r->id == id) e = r.get();
        if (!e || e->cancelled || !e->owner || !e->handle || e->handle.done()) continue;
        auto& p = e->handle.promise();
        if (p.wait != kind) continue;
        if (kind == WaitKind::Seconds && p.until > clock_.time + 1e-5) continue;
        if (kind == WaitKind::RealSeconds && p.until > clock_.realTime + 1e-5) continue;
        p.wait = WaitKind::None;
        e->running = true;
        e->handle.resume();
        e->running = false;
    }
    ids.clear();
    resumeIds_.swap(ids);
    flushCompletedRoutines();
}

// --- owners that go ---

void Scheduler::objectDeactivated(const GameObject* o) {
    for (auto& r : routines_) {
        Component* owner = r->owner.get();
        if (owner && &owner->gameObject() == o) r->cancelled = true;
    }
}

void Scheduler::cancelOwnedBy(const std::function<bool(const Component&)>& goes) {
    std::erase_if(calls_, [&](const DelayedCall& c) {
        Component* t = c.target.get();
        return !t || goes(*t);
    });
    for (auto& c : runningCalls_)
        if (Component* t = c.target.get(); t && goes(*t)) c.target.reset();
    for (auto& r : routines_)
        if (Component* owner = r->owner.get(); owner && goes(*owner)) r->cancelled = true;
}

void Scheduler::clear() {
    for (auto& r : routines_)
        if (r->handle) r->handle.destroy();
    routines_.clear();
    spareRoutines_.clear();
}

}  // namespace sr
