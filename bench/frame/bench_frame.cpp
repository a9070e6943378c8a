// What one frame of the game costs on the CPU, headless: the whole world frame (physics,
// behaviours, animation, effects) on the test track while the player runs, the same on a track
// 20 times as long, and the extraction of the renderer's frame data from the scene with a tall
// stack.

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include <benchmark/benchmark.h>

#include "apps/stackrunner/game_app.h"
#include "apps/stackrunner/alloc_count.h"
#include "engine/anim/animation_system.h"
#include "engine/render/render_extract.h"
#include "game/effects/particle_pool.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/physics_world.h"
#include "game/gameplay/box.h"
#include "game/gameplay/player_controller.h"

namespace {

namespace fs = std::filesystem;

struct Game {
    sr::app::GameApp app;
    fs::path dir;
    explicit Game(int extraCubes, std::string sceneFile = {}) {
        dir = fs::temp_directory_path() / ("sr_bench_frame_" + std::to_string(::getpid()));
        sr::app::Options o;
        o.sceneFile = std::move(sceneFile);
        o.headless = true;
        o.contentDir = SR_CONTENT_DIR;
        o.dataDir = (dir / "data").string();
        o.width = 1080;
        o.height = 1920;
        o.scene = 1;  // the test track (scene 0 is the boot scene, with no player)
        std::string error;
        if (!app.start(o, error)) throw std::runtime_error(error);
        app.frame(1.0f / 60.0f);
        auto* p = sr::PlayerController::Instance.get();
        for (int i = 0; i < extraCubes; ++i) p->AddOne();
        p->StartMoving();
    }
    ~Game() {
        std::string e;
        app.finish(e);
        fs::remove_all(dir);
    }
};

void BM_WorldFrame(benchmark::State& state) {
    Game g(int(state.range(0)));
    for (auto _ : state) {
        g.app.frame(1.0f / 60.0f);
        if (g.app.world().clock().time > 10.0) {
            state.PauseTiming();
            sr::PlayerController::Instance->transform().setPosition({0, 0.5f, 0});
            state.ResumeTiming();
        }
    }
    state.counters["objects"] = double(g.app.world().allObjects().size());
}
BENCHMARK(BM_WorldFrame)->Arg(5)->Arg(50)->Unit(benchmark::kMicrosecond);

// The test track with its course (everything but the player, camera, HUD, managers, sky, sea and
// the finish) repeated `copies` times end to end, each copy starting where the last one ends:
// a level `copies` times as long. Written beside the bench's save folder.
std::string longTrack(int copies) {
    std::ifstream in(fs::path(SR_CONTENT_DIR) / "scenes" / "test_track.json");
    nlohmann::json scene = nlohmann::json::parse(in);
    const nlohmann::json objects = scene["objects"];
    nlohmann::json out = nlohmann::json::array();
    const auto once = [](const nlohmann::json& o) {
        const std::string t = o.value("template", ""), n = o.value("name", "");
        return !o.contains("position") || n == "Player" || n == "Sea" || t == "track/progress_end" ||
               t == "track/finish_stairs";
    };
    // The course runs from (0, 0, -10) to past (46, 0, 150): the next copy starts there.
    const glm::vec3 step(46.0f, 0.0f, 165.0f);
    for (const auto& o : objects)
        if (once(o)) out.push_back(o);
    for (int k = 0; k < copies; ++k)
        for (const auto& o : objects) {
            if (once(o)) continue;
            nlohmann::json c = o;
            c["name"] = o.value("name", "") + "_" + std::to_string(k);
            c["position"][0] = c["position"][0].get<float>() + step.x * float(k);
            c["position"][2] = c["position"][2].get<float>() + step.z * float(k);
            out.push_back(std::move(c));
        }
    // The finish goes after the last copy.
    for (auto& o : out)
        if (o.contains("position") && (o.value("template", "") == "track/progress_end" ||
                                       o.value("template", "") == "track/finish_stairs")) {
            o["position"][0] = o["position"][0].get<float>() + step.x * float(copies - 1);
            o["position"][2] = o["position"][2].get<float>() + step.z * float(copies - 1);
        }
    scene["objects"] = out;
    scene["name"] = "Test track x" + std::to_string(copies);
    const fs::path file = fs::temp_directory_path() /
                          ("sr_bench_track_x" + std::to_string(copies) + "_" + std::to_string(::getpid()) + ".json");
    std::ofstream(file) << scene.dump(1);
    return file.string();
}

// A headless frame of the test track (Arg 1) against one 20 times as long (Arg 20), the player
// running the first stretch of each again and again: what a frame costs per object that is
// merely there.
// One timed frame, kept out of line so that an instruction profile can collect only these.
[[gnu::noinline]] void timedFrame(sr::app::GameApp& app) { app.frame(1.0f / 60.0f); }

void BM_TrackLength(benchmark::State& state) {
    const std::string file = longTrack(int(state.range(0)));
    {
        Game g(5, file);
        // Past the first frames' starts and first contacts.
        for (int i = 0; i < 30; ++i) g.app.frame(1.0f / 60.0f);
        double lap = g.app.world().clock().time;
        for (auto _ : state) {
            timedFrame(g.app);
            if (g.app.world().clock().time - lap > 5.0) {
                // Back to the start before the first turn, with a cube for the one the first wall
                // took: the player keeps running the first stretch, and the region moving with it.
                state.PauseTiming();
                auto* p = sr::PlayerController::Instance.get();
                p->transform().setPosition({0, 0.5f, 0});
                p->AddOne();
                // The cubes walls took are cleared away, so laps do not pile them up.
                for (sr::Box* box : g.app.world().enabledComponentsOfType<sr::Box>())
                    if (box->gameObject().compareTag("Respawn") && !box->transform().isChildOf(&p->transform()))
                        box->gameObject().setActive(false);
                lap = g.app.world().clock().time;
                state.ResumeTiming();
            }
        }
        state.counters["objects"] = double(g.app.world().allObjects().size());
        // What Bullet steps: colliders in its world (the rest wait out of it, far from the
        // player) and the awake bodies among them.
        sr::PhysicsWorld& physics = *sr::PhysicsWorld::of(g.app.world());
        int awake = 0, inBullet = 0;
        for (sr::Collider* c : g.app.world().enabledComponentsOfType<sr::Collider>())
            if (physics.simulates(*c)) {
                ++inBullet;
                if (sr::RigidBody* b = c->attachedRigidBody(); b && !b->isSleeping()) ++awake;
            }
        state.counters["awake_colliders"] = awake;
        state.counters["bullet_colliders"] = inBullet;
        // Clip players the animation system steps a frame (those out of view sleep).
        if (auto* anim = g.app.world().system<sr::AnimationSystem>()) state.counters["clips_stepped"] = double(anim->awakeCount());
    }
    fs::remove(file);
}
BENCHMARK(BM_TrackLength)->Arg(1)->Arg(20)->Unit(benchmark::kMicrosecond);

void BM_BuildRenderList(benchmark::State& state) {
    Game g(int(state.range(0)));
    sr::render::RenderList list;
    for (auto _ : state) {
        sr::buildRenderList(g.app.world(), list, {1080, 1920});
        benchmark::DoNotOptimize(list.meshes.data());
    }
    state.counters["mesh_draws"] = double(list.meshes.size());
}
BENCHMARK(BM_BuildRenderList)->Arg(5)->Arg(50)->Unit(benchmark::kMicrosecond);

// One pooled effect played and given back, from a warm pool: what a gem pickup costs the pool.
void BM_PoolPlay(benchmark::State& state) {
    Game g(0);
    sr::Pooled<sr::ParticlePool> burst(g.app.world(), g.app.content().prefab("effects/gem_burst"));
    burst.PreLoad();
    float z = 0.0f;
    const uint64_t allocsBefore = sr::app::allocationCount();
    for (auto _ : state) {
        sr::ParticlePool* p = burst.Play({0.0f, 1.0f, z}, 0.5f, false);
        p->Finish();
        z += 0.01f;
    }
    state.counters["allocs_per_play"] =
        double(sr::app::allocationCount() - allocsBefore) / double(std::max<int64_t>(1, state.iterations()));
    state.counters["created"] = double(burst.pool()->created());
}
BENCHMARK(BM_PoolPlay)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
