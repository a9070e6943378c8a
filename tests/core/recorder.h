#pragma once
// A behaviour that writes every lifecycle call it gets into a shared journal, so tests can pin
// the order in which the world calls things.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/data/type_builder.h"

namespace sr::test {

struct Journal {
    std::vector<std::string> lines;
    void add(std::string s) { lines.push_back(std::move(s)); }
    // Lines that start with `prefix`.
    std::vector<std::string> only(const std::string& prefix) const {
        std::vector<std::string> out;
        for (auto& l : lines)
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
    bool has(const std::string& s) const {
        for (auto& l : lines)
            if (l == s) return true;
        return false;
    }
    void clear() { lines.clear(); }
};

class Recorder : public Component {
public:
    Journal* journal = nullptr;
    std::string label;
    std::function<void(Recorder&)> onUpdate;  // extra work inside update
    std::function<void(Recorder&)> onAwake;

    void rec(const std::string& what) {
        if (journal) journal->add((label.empty() ? gameObject().name() : label) + "." + what);
    }
    void awake() override {
        rec("awake");
        if (onAwake) onAwake(*this);
    }
    void onEnable() override { rec("enable"); }
    void start() override { rec("start"); }
    void update() override {
        rec("update");
        if (onUpdate) onUpdate(*this);
    }
    void fixedUpdate() override { rec("fixed"); }
    void lateUpdate() override { rec("late"); }
    void onDisable() override { rec("disable"); }
    void onDestroy() override { rec("destroy"); }
    void onAppPause(bool p) override { rec(p ? "pause" : "resume"); }
    void onAppQuit() override { rec("quit"); }
    void Ping() { rec("Ping"); }
};

// Two recorder types with different execution orders.
class EarlyRecorder : public Recorder {};
class LateRecorder : public Recorder {};

inline void registerRecorders(TypeRegistry& r) {
    TypeBuilder<Recorder>(r, "Recorder").field("label", &Recorder::label).op("Ping", &Recorder::Ping);
    TypeBuilder<EarlyRecorder>(r, "EarlyRecorder").base<Recorder>().order(-100);
    TypeBuilder<LateRecorder>(r, "LateRecorder").base<Recorder>().order(100);
}

// Records where each engine system hook runs.
class RecordingSystem : public System {
public:
    explicit RecordingSystem(Journal& j) : journal_(j) {}
    void fixedStep(World&, float) override { journal_.add("system.step"); }
    void animate(World&, float) override { journal_.add("system.animate"); }
    void render(World&) override { journal_.add("system.render"); }

private:
    Journal& journal_;
};

}  // namespace sr::test
