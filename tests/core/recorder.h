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
    std::function<void(Recorder&)> onEnableHook;  // extra work inside onEnable, start, onDisable, onDestroy
    std::function<void(Recorder&)> onStartHook;
    std::function<void(Recorder&)> onDisableHook;
    std::function<void(Recorder&)> onDestroyHook;
    std::function<void(Recorder&)> onPing;  // extra work inside the Ping operation

    void rec(const std::string& what) {
        if (journal) journal->add((label.empty() ? gameObject().name() : label) + "." + what);
    }
    void awake() override {
        rec("awake");
        if (onAwake) onAwake(*this);
    }
    void onEnable() override {
        rec("enable");
        if (onEnableHook) onEnableHook(*this);
    }
    void start() override {
        rec("start");
        if (onStartHook) onStartHook(*this);
    }
    void update() override {
        rec("update");
        if (onUpdate) onUpdate(*this);
    }
    void fixedUpdate() override { rec("fixed"); }
    void lateUpdate() override { rec("late"); }
    void onDisable() override {
        rec("disable");
        if (onDisableHook) onDisableHook(*this);
    }
    void onDestroy() override {
        rec("destroy");
        if (onDestroyHook) onDestroyHook(*this);
    }
    void onAppPause(bool p) override { rec(p ? "pause" : "resume"); }
    void onAppQuit() override { rec("quit"); }
    void Ping() {
        rec("Ping");
        if (onPing) onPing(*this);
    }
};

// Two recorder types with different execution orders.
class EarlyRecorder : public Recorder {};
class LateRecorder : public Recorder {};

inline void registerRecorders(TypeRegistry& r) {
    TypeBuilder<Recorder>(r, "Recorder").field("label", &Recorder::label).op("Ping", &Recorder::Ping);
    TypeBuilder<EarlyRecorder>(r, "EarlyRecorder").base<Recorder>().order(-100);
    TypeBuilder<LateRecorder>(r, "LateRecorder").base<Recorder>().order(100);
}

// One registry with the recorder types, shared by the test fixtures.
inline const TypeRegistry& recorderRegistry() {
    static TypeRegistry r = [] {
        TypeRegistry reg;
        registerRecorders(reg);
        return reg;
    }();
    return r;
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
