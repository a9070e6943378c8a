#include "apps/stackrunner/start_times.h"

#include <algorithm>

namespace sr::app {

void StartTimes::mark(std::string phase) {
    if (has(phase)) return;
    marks_.push_back({std::move(phase), platform::sinceProcessStart()});
}

bool StartTimes::has(const std::string& phase) const {
    return std::any_of(marks_.begin(), marks_.end(), [&](const Mark& m) { return m.phase == phase; });
}

nlohmann::json StartTimes::report() const {
    if (!has("first_frame")) return nullptr;
    nlohmann::json phases = nlohmann::json::array();
    platform::StartSample prev;
    auto add = [&](const std::string& name, const platform::StartSample& at) {
        phases.push_back({{"phase", name}, {"ms", at.ms - prev.ms}, {"cpu_ms", at.cpuMs - prev.cpuMs}});
        prev = at;
    };
    add("before_main", platform::mainEntry());
    nlohmann::json r;
    for (const Mark& m : marks_) {
        add(m.phase, m.at);
        if (m.phase == "first_frame") r = {{"first_frame_ms", m.at.ms}, {"first_frame_cpu_ms", m.at.cpuMs}};
    }
    r["phases"] = std::move(phases);
    return r;
}

}  // namespace sr::app
