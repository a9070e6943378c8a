/*
 * Runs each dependency check on its own thread where threads exist: it waits out the set delay,
 * then calls the continuation on that thread with the set fault, if there is one. One mutex and
 * condition variable cover the stop flag and the running count.
 */
#include "platform/sdk/app_services_standin.h"

#include <chrono>

#include "engine/core/log.h"

namespace sr::sdk {

WorkerAppServices::WorkerAppServices(Settings settings) : settings_(std::move(settings)) {}

WorkerAppServices::~WorkerAppServices() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    cv_.notify_all();
    // Joined without the lock, which the workers still need to lower the count.
    for (auto& t : workers_)
        if (t.joinable()) t.join();
}

void WorkerAppServices::checkAndFixDependenciesAsync(Continuation continuation) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    // A browser build without threads has no worker: the check finishes inside the call, and its
    // result still reaches the game through the queue, in the next frame.
    CheckTask task;
    task.faulted = !settings_.fault.empty();
    task.fault = settings_.fault;
    if (continuation) continuation(task);
#else
    std::lock_guard<std::mutex> lock(mutex_);
    // Counted before the thread starts, so a waitIdle straight after this call cannot miss it.
    ++running_;
    workers_.emplace_back([this, continuation = std::move(continuation)] {
        auto delay = std::chrono::duration<double>(settings_.checkDelaySeconds);
        bool abandoned;
        {
            std::unique_lock<std::mutex> lk(mutex_);
            // True when stopping cut the delay short; the continuation is then never called.
            abandoned = cv_.wait_for(lk, delay, [this] { return stopping_; });
        }
        if (!abandoned && continuation) {
            CheckTask task;
            task.faulted = !settings_.fault.empty();
            task.fault = settings_.fault;
            continuation(task);
        }
        {
            std::lock_guard<std::mutex> lk(mutex_);
            // Lowered only after the continuation returns, so a continuation must not call
            // waitIdle.
            --running_;
        }
        cv_.notify_all();
    });
#endif
}

void WorkerAppServices::setAnalyticsCollectionEnabled(bool enabled) {
    collection_.store(enabled);
    Log::debug(std::string("app services: analytics collection ") + (enabled ? "on" : "off"));
}

void WorkerAppServices::waitIdle() {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return running_ == 0; });
}

}  // namespace sr::sdk
