/*
 * Times named start-up phases in elapsed and CPU milliseconds, sampled since the process started.
 * Phases are opened by begin and closed by end, lists from separate timers are joined by merge,
 * and report gives them as JSON once the first frame has ended.
 */
#include "apps/stackrunner/start_times.h"

#include <algorithm>

namespace sr::app {

// The pointer goes into phases_, so a later push_back can invalidate it.
StartTimes::Phase* StartTimes::find(const std::string& phase) {
    for (Phase& p : phases_)
        if (p.name == phase) return &p;
    return nullptr;
}

bool StartTimes::has(const std::string& phase) const {
    return std::any_of(phases_.begin(), phases_.end(), [&](const Phase& p) { return p.name == phase && p.ended; });
}

void StartTimes::begin(const std::string& phase) {
    if (find(phase)) return;
    phases_.push_back({phase, platform::sinceProcessStart(), {}, false});
}

void StartTimes::end(const std::string& phase) {
    const platform::StartSample now = platform::sinceProcessStart();
    Phase* p = find(phase);
    if (p && p->ended) return;
    if (!p) {
        // A phase never begun starts where the latest ended phase stopped, or at main's entry.
        // With main at 20 ms and phases ended at 90 and 120, it starts at 120.
        platform::StartSample from = platform::mainEntry();
        for (const Phase& q : phases_)
            if (q.ended && q.to.ms > from.ms) from = q.to;
        phases_.push_back({phase, from, {}, false});
        p = &phases_.back();
    }
    p->to = now;
    p->ended = true;
}

void StartTimes::merge(const StartTimes& other) {
    // On a shared name the entry already here wins.
    for (const Phase& p : other.phases_)
        if (!find(p.name)) phases_.push_back(p);
}

nlohmann::json StartTimes::report() const {
    if (!has("first_frame")) return nullptr;
    std::vector<Phase> phases;
    phases.push_back({"before_main", {}, platform::mainEntry(), true});
    for (const Phase& p : phases_)
        if (p.ended) phases.push_back(p);
    // Phases may overlap, so their lengths need not add up to the first frame's time.
    std::stable_sort(phases.begin(), phases.end(), [](const Phase& a, const Phase& b) { return a.from.ms < b.from.ms; });
    nlohmann::json list = nlohmann::json::array();
    nlohmann::json r;
    for (const Phase& p : phases) {
        list.push_back({{"phase", p.name}, {"from_ms", p.from.ms}, {"ms", p.to.ms - p.from.ms},
                        {"cpu_ms", p.to.cpuMs - p.from.cpuMs}});
        if (p.name == "first_frame") r = {{"first_frame_ms", p.to.ms}, {"first_frame_cpu_ms", p.to.cpuMs}};
    }
    r["phases"] = std::move(list);
    return r;
}

}  // namespace sr::app
