#pragma once
// Writes an outbox's lines on a thread of its own, in the order posted: a synced append costs
// milliseconds, which the frame that sent the event must not wait for. Everything posted is on
// disk once flush() returns, and before the writer is destroyed.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "platform/sdk/event_outbox.h"

namespace sr::sdk {

class OutboxWriter {
public:
    explicit OutboxWriter(EventOutbox& outbox);
    ~OutboxWriter();
    OutboxWriter(const OutboxWriter&) = delete;
    OutboxWriter& operator=(const OutboxWriter&) = delete;

    void post(std::string line);
    void flush();

private:
    void run();

    EventOutbox& outbox_;
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<std::string> lines_;
    bool writing_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace sr::sdk
