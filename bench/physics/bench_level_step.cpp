// The whole game step on the longest level (the bot playing it, one fixed step a frame: starts,
// fixed updates, physics, routines, updates, animation), against Bullet's own stepSimulation on
// the same colliders in a bare world. Each iteration starts the level afresh, so pairs are made
// as the player reaches what lies on the track, not in a warm-up.
//
// The bare world holds every collider of the level at its start: static ones and triggers as
// fixed objects, loose cubes as dynamic bodies, and whatever the game moves itself (the player's
// holder, kinematic bodies such as moving walls) as kinematic objects replaying, step by step, the
// poses the game gave them in a run recorded before timing; the stack's cubes are dynamic there
// too, carried along the recorded path and falling on their own.

#include <algorithm>
#include <chrono>
#include <fstream>
#include <filesystem>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <nlohmann/json.hpp>

#include "apps/stackrunner/bot.h"
#include "apps/stackrunner/game_app.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "game/gameplay/player_controller.h"

namespace {

namespace fs = std::filesystem;
using namespace sr;

constexpr float kDt = 0.02f;  // one fixed step a frame
constexpr int kMaxFrames = 3000;

// The hand-built level with the largest scene file: the longest.
int longestLevel() {
    const nlohmann::json list = nlohmann::json::parse(std::ifstream(fs::path(SR_CONTENT_DIR) / "scenes.json"));
    int best = 1;
    uintmax_t bestSize = 0;
    for (size_t i = 0; i < list["scenes"].size(); ++i) {
        const std::string p = list["scenes"][i].get<std::string>();
        if (p.find("level_") == std::string::npos || p.find("generated") != std::string::npos) continue;
        const uintmax_t s = fs::file_size(fs::path(SR_CONTENT_DIR) / p);
        if (s > bestSize) bestSize = s, best = int(i);
    }
    return best;
}

struct Run {
    fs::path dir;
    std::unique_ptr<app::GameApp> app;
    explicit Run(int scene) {
        static int n = 0;
        dir = fs::temp_directory_path() / ("sr_bench_level_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        app::Options o;
        o.headless = true;
        o.scene = scene;
        o.contentDir = SR_CONTENT_DIR;
        o.dataDir = (dir / "data").string();
        o.presetInts.emplace_back("CurrentLevel", scene);
        o.ads.push_back("fill=0");
        app = std::make_unique<app::GameApp>();
        std::string error;
        if (!app->start(o, error)) throw std::runtime_error(error);
    }
    ~Run() {
        std::string e;
        app->finish(e);
        app.reset();
        fs::remove_all(dir);
    }
    bool over() const {
        const PlayerController* p = PlayerController::Instance.get();
        return !p || p->IsDead;
    }
};

// One collider of the level as the bare world builds it.
struct Piece {
    // Carried: a dynamic cube of the player's stack, free only to fall, moved along the track by
    // its holder (its x and z follow the recording, its height is simulated, as in the game).
    enum Kind { Fixed, Dynamic, Driven, Carried } kind = Fixed;
    std::unique_ptr<btCollisionShape> shape;
    btTransform pose;
    float mass = 0.0f;
    bool trigger = false;
    Handle<Collider> source;
    std::vector<btTransform> track;  // Driven, Carried: the pose at each frame
};

btTransform colliderPose(const Collider& c) {
    const Transform& t = c.transform();
    const glm::vec3 p = t.transformPoint(c.center());
    const glm::quat q = t.rotation();
    return btTransform(btQuaternion(q.x, q.y, q.z, q.w), btVector3(p.x, p.y, p.z));
}

std::unique_ptr<btCollisionShape> shapeOf(World& w, Collider* c) {
    const glm::vec3 s = glm::abs(c->transform().lossyScale());
    if (auto* b = w.as<BoxCollider>(c)) {
        const glm::vec3 h = 0.5f * b->size() * s;
        return std::make_unique<btBoxShape>(btVector3(h.x, h.y, h.z));
    }
    if (auto* sp = w.as<SphereCollider>(c)) return std::make_unique<btSphereShape>(sp->radius() * std::max({s.x, s.y, s.z}));
    if (auto* cap = w.as<CapsuleCollider>(c))
        return std::make_unique<btCapsuleShape>(cap->radius() * std::max(s.x, s.z),
                                                std::max(0.0f, cap->height() * s.y - 2.0f * cap->radius() * std::max(s.x, s.z)));
    return nullptr;
}

struct Level {
    int scene = longestLevel();
    int frames = 0;
    std::vector<Piece> pieces;
    size_t colliders = 0, bodies = 0;

    // One untimed run: the level's colliders at the start, and the poses of what the game moves.
    Level() {
        Run run(scene);
        World& w = run.app->world();
        app::BotPilot pilot;
        pilot.drive(w);
        run.app->frame(kDt);
        const Transform* player = PlayerController::Instance ? &PlayerController::Instance->transform() : nullptr;
        for (Collider* c : w.enabledComponentsOfType<Collider>()) {
            Piece p;
            p.shape = shapeOf(w, c);
            if (!p.shape) continue;
            p.pose = colliderPose(*c);
            p.trigger = c->isTrigger();
            p.source = Handle<Collider>(c);
            const RigidBody* rb = c->gameObject().getComponentInParent<RigidBody>();
            const bool onPlayer = player && (&c->transform() == player || c->transform().isChildOf(player));
            if (rb && rb->isKinematic()) p.kind = Piece::Driven;
            else if (rb && onPlayer && !p.trigger) p.kind = Piece::Carried, p.mass = rb->mass();
            else if (rb && onPlayer) p.kind = Piece::Driven;
            else if (rb && !p.trigger) p.kind = Piece::Dynamic, p.mass = rb->mass();
            else if (onPlayer) p.kind = Piece::Driven;
            bodies += rb ? 1 : 0;
            pieces.push_back(std::move(p));
        }
        colliders = pieces.size();
        for (; frames < kMaxFrames && !run.over(); ++frames) {
            for (Piece& p : pieces)
                if (p.kind == Piece::Driven || p.kind == Piece::Carried)
                    p.track.push_back(p.source ? colliderPose(*p.source) : (p.track.empty() ? p.pose : p.track.back()));
            pilot.drive(w);
            run.app->frame(kDt);
        }
    }
};

Level& level() {
    static Level l;
    return l;
}

// Seconds per frame of the game's whole step, the level started afresh.
double gameRun(const Level& l) {
    {
        Run run(l.scene);
        World& w = run.app->world();
        app::BotPilot pilot;
        double seconds = 0.0;
        pilot.drive(w);
        run.app->frame(kDt);  // the first frame builds what the start builds, as in the recording
        for (int f = 0; f < l.frames && !run.over(); ++f) {
            pilot.drive(w);
            const auto t0 = std::chrono::steady_clock::now();
            run.app->frame(kDt);
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        }
        return seconds / double(std::max(1, l.frames));
    }
}

// Seconds per step of bare Bullet on the same colliders, built afresh.
double bareRun(const Level& l) {
    {
        btDefaultCollisionConfiguration config;
        btCollisionDispatcher dispatcher(&config);
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
        world.setGravity(btVector3(0, -9.81f, 0));
        world.setForceUpdateAllAabbs(false);
        std::vector<std::unique_ptr<btCollisionObject>> objects;
        std::vector<std::pair<btCollisionObject*, const Piece*>> driven;
        std::vector<std::pair<btRigidBody*, const Piece*>> carried;
        for (const Piece& p : l.pieces) {
            if (p.kind == Piece::Dynamic || p.kind == Piece::Carried) {
                btVector3 inertia(0, 0, 0);
                p.shape->calculateLocalInertia(p.mass, inertia);
                btRigidBody::btRigidBodyConstructionInfo ci(p.mass, nullptr, p.shape.get(), inertia);
                ci.m_startWorldTransform = p.pose;
                auto body = std::make_unique<btRigidBody>(ci);
                body->setLinearFactor(btVector3(0, 1, 0));  // the game's cubes may only fall
                body->setAngularFactor(btVector3(0, 0, 0));
                world.addRigidBody(body.get());
                if (p.kind == Piece::Carried) carried.emplace_back(body.get(), &p);
                objects.push_back(std::move(body));
                continue;
            }
            auto o = std::make_unique<btCollisionObject>();
            o->setCollisionShape(p.shape.get());
            o->setWorldTransform(p.pose);
            int flags = p.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0;
            if (p.kind == Piece::Driven) {
                flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
                o->setActivationState(DISABLE_DEACTIVATION);
                driven.emplace_back(o.get(), &p);
            } else {
                flags |= btCollisionObject::CF_STATIC_OBJECT;
            }
            o->setCollisionFlags(flags);
            world.addCollisionObject(o.get());
            objects.push_back(std::move(o));
        }
        double seconds = 0.0;
        for (int f = 0; f < l.frames; ++f) {
            const auto t0 = std::chrono::steady_clock::now();
            for (auto& [o, p] : driven) {
                o->setWorldTransform(p->track[size_t(f)]);
                world.updateSingleAabb(o);
            }
            for (auto& [b, p] : carried) {
                btTransform t = p->track[size_t(f)];
                t.getOrigin().setY(b->getWorldTransform().getOrigin().getY());
                b->setCenterOfMassTransform(t);
                b->activate(true);
            }
            world.stepSimulation(kDt, 0, kDt);
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        }
        for (auto& o : objects) {
            if (auto* b = btRigidBody::upcast(o.get())) world.removeRigidBody(b);
            else world.removeCollisionObject(o.get());
        }
        return seconds / double(std::max(1, l.frames));
    }
}

// Both in each iteration, so the ratio holds while the machine's speed drifts. Time is the
// game's; bare_us and ratio are per step.
void BM_LongestLevelStep(benchmark::State& state) {
    const Level& l = level();
    double game = 0.0, bare = 0.0;
    for (auto _ : state) {
        const double g = gameRun(l), b = bareRun(l);
        game += g;
        bare += b;
        state.SetIterationTime(g);
    }
    state.counters["bare_us"] = 1e6 * bare / double(state.iterations());
    state.counters["ratio"] = bare > 0 ? game / bare : 0.0;
    state.counters["frames"] = l.frames;
    state.counters["colliders"] = double(l.colliders);
    state.counters["level_scene"] = l.scene;
}
BENCHMARK(BM_LongestLevelStep)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
