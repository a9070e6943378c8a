#pragma once
// Work handed from other threads to the main thread: a first-in first-out queue of parameterless
// actions that is its own lock, held only around one enqueue, one emptiness test or one removal.

#include <deque>
#include <functional>
#include <mutex>

namespace sr {

class LockedActionQueue {
public:
    using Action = std::function<void()>;

    // Any thread.
    void Enqueue(Action action) {
        std::lock_guard<std::mutex> lock(mutex_);
        actions_.push_back(std::move(action));
    }
    bool HasElements() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return !actions_.empty();
    }
    // The oldest action; empty when there is none. Taking is separate from testing, which is
    // sound while one thread is the only consumer.
    Action Dequeue() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (actions_.empty()) return {};
        Action a = std::move(actions_.front());
        actions_.pop_front();
        return a;
    }
    // The consumer's loop: runs every action queued before or during the call, oldest first,
    // outside the lock (so an action may queue another).
    template <class HasElementsFn>
    void Drain(HasElementsFn&& hasElements) {
        while (hasElements()) {
            Action a = Dequeue();
            if (a) a();
        }
    }
    void Drain() {
        Drain([this] { return HasElements(); });
    }

private:
    mutable std::mutex mutex_;
    std::deque<Action> actions_;
};

}  // namespace sr
