// What the world's end-of-frame work costs: unloading a level-sized scene and destroying a
// handful of objects out of many.

#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/world.h"

namespace {

using namespace sr;

class Ticker : public Component {
public:
    int ticks = 0;
    void update() override { ++ticks; }
    void Tick() { ++ticks; }
};

const TypeRegistry& registry() {
    static TypeRegistry r = [] {
        TypeRegistry reg;
        auto& t = reg.add("Ticker", typeid(Ticker));
        t.ops.push_back({"Tick", [](Component& c, const Value&) { static_cast<Ticker&>(c).Tick(); }, false});
        return reg;
    }();
    return r;
}

// A root with one behaviour and a child with another, like a placed tile or pickup.
void fill(World& w, int roots, bool withCalls) {
    for (int i = 0; i < roots; ++i) {
        GameObject* o = w.createObject("tile");
        auto* t = o->addComponent<Ticker>();
        w.createObject("mesh", &o->transform())->addComponent<Ticker>();
        if (withCalls && i % 4 == 0) w.invoke(*t, "Tick", 100.0f);
    }
}

// A scene load with `roots` top-level objects: everything goes at the end of the frame.
void BM_UnloadScene(benchmark::State& state) {
    const int roots = int(state.range(0));
    std::unique_ptr<World> w;
    for (auto _ : state) {
        state.PauseTiming();
        w = std::make_unique<World>(registry());
        fill(*w, roots, true);
        w->frame(0.016f);
        w->setSceneList({"empty"});
        state.ResumeTiming();
        w->loadSceneNow(0);
        benchmark::DoNotOptimize(w->allObjects().size());
    }
    state.SetItemsProcessed(state.iterations() * roots);
}
BENCHMARK(BM_UnloadScene)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

// A frame of play in a big scene that destroys a few objects (collected pickups).
void BM_FrameDestroyingAFew(benchmark::State& state) {
    World w(registry());
    fill(w, 2000, true);
    w.frame(0.016f);
    for (auto _ : state) {
        auto roots = w.roots();
        for (int i = 0; i < 4; ++i) w.destroy(roots[size_t(i * 97) % roots.size()]);
        w.frame(0.016f);
        state.PauseTiming();
        fill(w, 4, true);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FrameDestroyingAFew)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
