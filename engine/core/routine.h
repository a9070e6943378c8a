#pragma once
// Routines: C++20 coroutines owned by a component. Start one with World::startRoutine; its first
// pass runs inside that call. Inside, co_await one of the waits below. Destroying the owner (or
// deactivating its object) ends the routine at its current wait.
//
//   Routine turn(float duration) {
//       for (float t = 0; t < duration; t += ...) { ...; co_await NextFixedStep{}; }
//   }

#if __has_include(<coroutine>)
#include <coroutine>
#else
// libc++ 13 (the browser build's) has them only as the Coroutines TS, which clang 14 still
// accepts under the standard names.
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
#include <cstddef>
#include <exception>

namespace sr {

struct Clock;

enum class WaitKind { None, Seconds, RealSeconds, NextFrame, NextFixedStep };

struct WaitSeconds {
    float seconds;  // game time (scaled)
};
struct WaitRealSeconds {
    float seconds;  // wall-clock time, unaffected by time scale or pause
};
struct NextFrame {};
struct NextFixedStep {};

class Routine {
public:
    struct promise_type {
        const Clock* clock = nullptr;  // set when the routine starts
        WaitKind wait = WaitKind::None;
        double until = 0.0;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        // Frames come from recycled blocks: starting a routine during play allocates nothing once
        // a routine of that size has run before.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;

        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        struct Awaiter {
            WaitKind kind;
            double amount;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<promise_type> h) const;
            void await_resume() const noexcept {}
        };
        Awaiter await_transform(WaitSeconds w) { return {WaitKind::Seconds, w.seconds}; }
        Awaiter await_transform(WaitRealSeconds w) { return {WaitKind::RealSeconds, w.seconds}; }
        Awaiter await_transform(NextFrame) { return {WaitKind::NextFrame, 0}; }
        Awaiter await_transform(NextFixedStep) { return {WaitKind::NextFixedStep, 0}; }
    };

    Routine() = default;
    explicit Routine(std::coroutine_handle<promise_type> h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = nullptr; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = o.handle_;
            o.handle_ = nullptr;
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }
    std::coroutine_handle<promise_type> release() {
        auto h = handle_;
        handle_ = nullptr;
        return h;
    }

private:
    std::coroutine_handle<promise_type> handle_;
};

// Identifies a running routine so it can be stopped.
struct RoutineId {
    uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
};

}  // namespace sr
