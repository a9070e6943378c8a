/*
 * Keeps a deadline one period ahead and sleeps until it; the first wait after a new target only
 * sets that deadline.
 */
#include "platform/sdl/frame_cap.h"

#include <thread>

namespace sr::platform {

FrameCap::FrameCap(double framesPerSecond) { setTarget(framesPerSecond); }

void FrameCap::setTarget(double framesPerSecond) {
    period_ = framesPerSecond > 0.0
                  ? std::chrono::duration_cast<Clock::duration>(
                        std::chrono::duration<double>(1.0 / framesPerSecond))
                  : Clock::duration::zero();
    // Drops the old deadline, which was based on the previous period.
    started_ = false;
}

void FrameCap::wait() {
    if (period_ == Clock::duration::zero()) return;
    const auto now = Clock::now();
    if (!started_) {
        started_ = true;
        next_ = now + period_;
        return;
    }
    if (now < next_) {
        std::this_thread::sleep_until(next_);
        // Counted from the deadline, not from the wake-up time, so small oversleeps do not add up.
        next_ += period_;
    } else {
        // Late: start a fresh slot instead of bursting frames to catch up.
        next_ = now + period_;
    }
}

}  // namespace sr::platform
