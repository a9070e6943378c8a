#pragma once
// The cold start's figures for `--report`: when each phase of the start ended, counted from the
// process's start, up to the first frame finished (by the GPU too when one draws it).

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/sdl/start_clock.h"

namespace sr::app {

class StartTimes {
public:
    // The phase that ends now ("window", "renderer", "content", "first_frame").
    void mark(std::string phase);
    bool has(const std::string& phase) const;
    // {"first_frame_ms", "first_frame_cpu_ms", "phases": [{"phase", "ms", "cpu_ms"}...]}, the
    // phases in order from "before_main"; null until the first frame is marked.
    nlohmann::json report() const;

private:
    struct Mark {
        std::string phase;
        platform::StartSample at;
    };
    std::vector<Mark> marks_;
};

}  // namespace sr::app
