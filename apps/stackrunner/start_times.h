#pragma once
// The cold start's figures for `--report`: when each phase of the start began and ended, counted
// from the process's start, up to the first frame finished (by the GPU too when one draws it).
// Phases may overlap: the content loads while the window's GL context is made.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/sdl/start_clock.h"

namespace sr::app {

class StartTimes {
public:
    // A phase ("window", "renderer", "content", "first_frame") from now...
    void begin(const std::string& phase);
    // ...to now. A phase that was not begun runs from the end of the last one ended.
    void end(const std::string& phase);
    // The phases of `other` (timed on another thread) join these.
    void merge(const StartTimes& other);
    bool has(const std::string& phase) const;
    // {"first_frame_ms", "first_frame_cpu_ms", "phases": [{"phase", "from_ms", "ms", "cpu_ms"}...]}:
    // the phases by their start, from "before_main"; cpu_ms is the whole process's over the phase
    // (overlapping phases share it). Null until the first frame has ended.
    nlohmann::json report() const;

private:
    struct Phase {
        std::string name;
        platform::StartSample from, to;
        bool ended = false;
    };
    std::vector<Phase> phases_;
    Phase* find(const std::string& phase);
};

}  // namespace sr::app
