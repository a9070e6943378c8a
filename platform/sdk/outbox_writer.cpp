/*
 * With threads, post() queues a line under the mutex and wakes the thread, run() takes lines from
 * the front and appends them one at a time, and flush() waits until the queue is empty and no
 * append is running.
 */
#include "platform/sdk/outbox_writer.h"

namespace sr::sdk {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
// Without threads the line is written inside the call.
OutboxWriter::OutboxWriter(EventOutbox& outbox) : outbox_(outbox) {}
OutboxWriter::~OutboxWriter() = default;
void OutboxWriter::post(std::string line) { outbox_.appendLine(line); }
void OutboxWriter::flush() {}
void OutboxWriter::run() {}
#else
OutboxWriter::OutboxWriter(EventOutbox& outbox) : outbox_(outbox), thread_([this] { run(); }) {}

OutboxWriter::~OutboxWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void OutboxWriter::post(std::string line) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(std::move(line));
    }
    wake_.notify_one();
}

void OutboxWriter::flush() {
    std::unique_lock<std::mutex> lock(mutex_);
    // writing_ covers the line already taken from the queue but not yet appended; an empty queue
    // alone would let flush() return too early.
    idle_.wait(lock, [this] { return lines_.empty() && !writing_; });
}

void OutboxWriter::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !lines_.empty(); });
        // What was posted before the stop is still written.
        if (lines_.empty()) return;
        std::string line = std::move(lines_.front());
        lines_.pop_front();
        writing_ = true;
        // Appending without the lock lets post() go on during a slow write.
        lock.unlock();
        outbox_.appendLine(line);
        lock.lock();
        writing_ = false;
        if (lines_.empty()) idle_.notify_all();
    }
}
#endif

}  // namespace sr::sdk
