#pragma once
// Holds the loop to a target frame rate by sleeping. Vsync is not honoured everywhere (never
// headless), so the game keeps its own cap; with vsync working the wait is simply near zero.

#include <chrono>

namespace sr::platform {

class FrameCap {
public:
    explicit FrameCap(double framesPerSecond = 60.0);
    void setTarget(double framesPerSecond);  // 0 or less: no cap
    // Call once per frame, after presenting. Sleeps until this frame's slot ends. A frame that ran
    // long does not make the next ones run fast to catch up.
    void wait();

private:
    using Clock = std::chrono::steady_clock;
    Clock::duration period_{};
    Clock::time_point next_{};
    bool started_ = false;
};

}  // namespace sr::platform
