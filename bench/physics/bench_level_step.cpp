// The whole game step on the longest level against Bullet's own stepSimulation on the same
// bodies in a bare world.
//
// The game's step is GameApp::frame with one fixed step a frame: steering input, the fixed step
// (starts, fixed updates, the physics step with its transform sync, contact events, fixed-step
// routines), starts, updates, routines and delayed calls, the systems' animate (animation,
// effects, sound, view culling), late updates, the headless render pass, and the end of the frame
// (destruction, loads). The bot's choice of input is not timed.
//
// The bare world mirrors the game's Bullet world as it was just before each of its steps, in a
// run recorded before timing: every object joins and leaves when it did in the game (pickups
// taken, cubes joining the stack, whatever the game keeps out of the world until the player
// nears it), with the same shape, mass and flags; kinematic and moved static objects are set to
// the game's poses; dynamic bodies the game moved itself (the stack's cubes, carried by their
// holder) are teleported there with the game's velocities, and otherwise simulate on their own.
// Pairs are filtered as the game filters them (the layer matrix, and solid pairs only where a
// body is simulated, trigger pairs only where something moves), with group and mask bits.
// Each iteration starts the level afresh on both sides, so pairs are made as the player reaches
// what lies on the track, not in a warm-up.
//
// The halves run side by side, frame by frame, taking turns at going first; the ratio is the
// median over several passes of each pass's ratio, with their spread.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <nlohmann/json.hpp>

#include "apps/stackrunner/bot.h"
#include "apps/stackrunner/game_app.h"
#include "engine/physics/physics_impl.h"  // the game's Bullet world, to record it
#include "game/gameplay/player_controller.h"

namespace {

namespace fs = std::filesystem;
using namespace sr;

constexpr float kDt = 0.02f;  // one fixed step a frame
constexpr int kMaxFrames = 3000;
constexpr int kIterations = 7;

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
    btDiscreteDynamicsWorld& bullet() { return *PhysicsWorld::of(app->world())->impl().dynamics; }
};

// What each world holds and touches, per step: the like-for-like check.
struct Counts {
    double objects = 0, awake = 0, pairs = 0, contacts = 0, steps = 0;
    void add(btDiscreteDynamicsWorld& w) {
        objects += w.getNumCollisionObjects();
        for (int i = 0; i < w.getNumCollisionObjects(); ++i) {
            const btCollisionObject* o = w.getCollisionObjectArray()[i];
            awake += !o->isStaticOrKinematicObject() && o->isActive();
        }
        pairs += w.getBroadphase()->getOverlappingPairCache()->getNumOverlappingPairs();
        btDispatcher* d = w.getDispatcher();
        for (int i = 0; i < d->getNumManifolds(); ++i) contacts += d->getManifoldByIndexInternal(i)->getNumContacts();
        steps += 1;
    }
};

// How the game's pair filter sorts an object.
enum class Category : uint8_t { None, StaticSolid, KinematicSolid, DynamicSolid, StaticTrigger, MovingTrigger };

Category categoryOf(const btCollisionObject& o, int group, int mask) {
    if (!group && !mask) return Category::None;
    const bool trigger = o.getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE;
    const bool stat = o.isStaticObject() && !o.isKinematicObject();
    if (trigger) return stat ? Category::StaticTrigger : Category::MovingTrigger;
    if (o.isKinematicObject()) return Category::KinematicSolid;
    return stat ? Category::StaticSolid : Category::DynamicSolid;
}

bool categoriesPair(Category a, Category b) {
    if (a == Category::None || b == Category::None) return false;
    const bool ta = a == Category::StaticTrigger || a == Category::MovingTrigger;
    const bool tb = b == Category::StaticTrigger || b == Category::MovingTrigger;
    if (!ta && !tb) return a == Category::DynamicSolid || b == Category::DynamicSolid;
    const bool sa = a == Category::StaticSolid || a == Category::StaticTrigger;
    const bool sb = b == Category::StaticSolid || b == Category::StaticTrigger;
    return !sa || !sb;
}

std::unique_ptr<btCollisionShape> cloneShape(const btCollisionShape& s, std::vector<std::unique_ptr<btCollisionShape>>& parts) {
    std::unique_ptr<btCollisionShape> out;
    switch (s.getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
        auto& b = static_cast<const btBoxShape&>(s);
        out = std::make_unique<btBoxShape>(b.getHalfExtentsWithMargin());
        break;
    }
    case SPHERE_SHAPE_PROXYTYPE:
        out = std::make_unique<btSphereShape>(static_cast<const btSphereShape&>(s).getRadius());
        break;
    case CAPSULE_SHAPE_PROXYTYPE: {
        auto& c = static_cast<const btCapsuleShape&>(s);
        if (c.getUpAxis() == 0) out = std::make_unique<btCapsuleShapeX>(c.getRadius(), 2 * c.getHalfHeight());
        else if (c.getUpAxis() == 2) out = std::make_unique<btCapsuleShapeZ>(c.getRadius(), 2 * c.getHalfHeight());
        else out = std::make_unique<btCapsuleShape>(c.getRadius(), 2 * c.getHalfHeight());
        break;
    }
    case COMPOUND_SHAPE_PROXYTYPE: {
        auto& c = static_cast<const btCompoundShape&>(s);
        auto compound = std::make_unique<btCompoundShape>(c.getNumChildShapes() > 8);
        for (int i = 0; i < c.getNumChildShapes(); ++i) {
            parts.push_back(cloneShape(*c.getChildShape(i), parts));
            compound->addChildShape(c.getChildTransform(i), parts.back().get());
        }
        out = std::move(compound);
        break;
    }
    case EMPTY_SHAPE_PROXYTYPE:
        out = std::make_unique<btEmptyShape>();
        break;
    default:
        throw std::runtime_error("bench_level_step: no copy for Bullet shape type " + std::to_string(s.getShapeType()));
    }
    out->setMargin(s.getMargin());
    out->setLocalScaling(s.getLocalScaling());
    return out;
}

// An object joining the world as the game built it.
struct Join {
    int id = 0;
    btCollisionShape* shape = nullptr;
    int flags = 0, group = 0, mask = 0, activation = 0;
    Category category = Category::None;
    btTransform pose;
    bool body = false;
    float mass = 0, linearDamping = 0, angularDamping = 0, friction = 0.5f, restitution = 0;
    int bodyFlags = 0;
    btVector3 inertia, linearFactor, angularFactor, gravity, linearVelocity, angularVelocity;
};

// A pose the game gave an object before the step: set (kinematic, static) or teleported with
// velocities (dynamic).
struct Move {
    int id = 0;
    btTransform pose;
    btVector3 linearVelocity, angularVelocity;
};

struct Tick {
    bool timed = false;  // in a timed frame (the first frame builds what the start builds)
    std::vector<int> leaves;
    std::vector<Join> joins;
    std::vector<Move> moves;
};

struct Level {
    int scene = longestLevel();
    int frames = 0;
    std::vector<Tick> ticks;
    std::vector<int> ticksInFrame;  // of each timed frame
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<int> bareMask;  // by category index (see below); a bit per category
    size_t categories = 0;

    // The recording run: the game's world just before each step, and what each step left.
    struct Seen {
        int id;
        const btCollisionShape* shape;
        int flags, group, mask;
        btTransform pose;  // after the last step, or as set before it
        btVector3 linearVelocity, angularVelocity;
        uint32_t frame;
    };
    std::unordered_map<const btCollisionObject*, Seen> seen;
    uint32_t frame = 0;
    bool timedFrame = false;
    int nextId = 1;
    // (group, mask, category) -> index
    std::map<std::tuple<int, int, Category>, int> categoryIndex;

    static bool sameVectors(const btVector3& a, const btVector3& b) { return (a - b).length2() <= 1e-12f; }
    static bool samePose(const btTransform& a, const btTransform& b) {
        return sameVectors(a.getOrigin(), b.getOrigin()) && a.getBasis() == b.getBasis();
    }

    void beforeStep(btDynamicsWorld& w) {
        Tick t;
        t.timed = timedFrame;
        ++frame;
        const btCollisionObjectArray& objects = w.getCollisionObjectArray();
        for (int i = 0; i < objects.size(); ++i) {
            const btCollisionObject* o = objects[i];
            const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
            const int group = proxy->m_collisionFilterGroup, mask = proxy->m_collisionFilterMask;
            const btRigidBody* rb = btRigidBody::upcast(o);
            auto it = seen.find(o);
            if (it != seen.end() && (it->second.shape != o->getCollisionShape() || it->second.flags != o->getCollisionFlags() ||
                                     it->second.group != group || it->second.mask != mask)) {
                t.leaves.push_back(it->second.id);
                seen.erase(it);
                it = seen.end();
            }
            if (it == seen.end()) {
                Join j;
                j.id = nextId++;
                shapes.push_back(cloneShape(*o->getCollisionShape(), shapes));
                j.shape = shapes.back().get();
                j.flags = o->getCollisionFlags();
                j.group = group;
                j.mask = mask;
                j.category = categoryOf(*o, group, mask);
                j.activation = o->getActivationState();
                j.pose = o->getWorldTransform();
                j.friction = o->getFriction();
                j.restitution = o->getRestitution();
                if (rb) {
                    j.body = true;
                    j.mass = rb->getInvMass() > 0 ? 1.0f / rb->getInvMass() : 0.0f;
                    const btVector3 inv = rb->getInvInertiaDiagLocal();
                    j.inertia = btVector3(inv.x() > 0 ? 1 / inv.x() : 0, inv.y() > 0 ? 1 / inv.y() : 0, inv.z() > 0 ? 1 / inv.z() : 0);
                    j.linearFactor = rb->getLinearFactor();
                    j.angularFactor = rb->getAngularFactor();
                    j.linearDamping = rb->getLinearDamping();
                    j.angularDamping = rb->getAngularDamping();
                    j.gravity = rb->getGravity();
                    j.bodyFlags = rb->getFlags();
                    j.linearVelocity = rb->getLinearVelocity();
                    j.angularVelocity = rb->getAngularVelocity();
                }
                categoryIndex.emplace(std::make_tuple(group, mask, j.category), int(categoryIndex.size()));
                it = seen.emplace(o, Seen{j.id, o->getCollisionShape(), j.flags, group, mask, j.pose,
                                          rb ? rb->getLinearVelocity() : btVector3(0, 0, 0),
                                          rb ? rb->getAngularVelocity() : btVector3(0, 0, 0), frame})
                         .first;
                t.joins.push_back(j);
                continue;
            }
            Seen& s = it->second;
            s.frame = frame;
            const btVector3 lv = rb ? rb->getLinearVelocity() : btVector3(0, 0, 0);
            const btVector3 av = rb ? rb->getAngularVelocity() : btVector3(0, 0, 0);
            if (samePose(s.pose, o->getWorldTransform()) && sameVectors(lv, s.linearVelocity) && sameVectors(av, s.angularVelocity))
                continue;
            t.moves.push_back(Move{s.id, o->getWorldTransform(), lv, av});
            s.pose = o->getWorldTransform();
        }
        for (auto it = seen.begin(); it != seen.end();) {
            if (it->second.frame != frame) {
                t.leaves.push_back(it->second.id);
                it = seen.erase(it);
            } else {
                ++it;
            }
        }
        ticks.push_back(std::move(t));
    }

    void afterStep(btDynamicsWorld& w) {
        for (auto& [o, s] : seen) {
            s.pose = o->getWorldTransform();
            if (const btRigidBody* rb = btRigidBody::upcast(o)) {
                s.linearVelocity = rb->getLinearVelocity();
                s.angularVelocity = rb->getAngularVelocity();
            }
        }
        (void)w;
    }

    static Level* recording;
    static void preTick(btDynamicsWorld* w, btScalar) { recording->beforeStep(*w); }
    static void postTick(btDynamicsWorld* w, btScalar) { recording->afterStep(*w); }

    Level() {
        {
            Run run(scene);
            World& w = run.app->world();
            btDiscreteDynamicsWorld& bullet = run.bullet();
            recording = this;
            bullet.setInternalTickCallback(&Level::preTick, nullptr, true);
            bullet.setInternalTickCallback(&Level::postTick, nullptr, false);
            app::BotPilot pilot;
            pilot.drive(w);
            run.app->frame(kDt);
            timedFrame = true;
            for (; frames < kMaxFrames && !run.over(); ++frames) {
                pilot.drive(w);
                const size_t before = ticks.size();
                run.app->frame(kDt);
                ticksInFrame.push_back(int(ticks.size() - before));
            }
            bullet.setInternalTickCallback(nullptr, nullptr, true);
            bullet.setInternalTickCallback(nullptr, nullptr, false);
            recording = nullptr;
            seen.clear();
        }
        // A bit per kind of object: the game's layer bits paired with its filter's rules.
        categories = categoryIndex.size();
        if (categories > 31) throw std::runtime_error("bench_level_step: more kinds of object than filter bits");
        bareMask.assign(categories, 0);
        for (auto& [a, ia] : categoryIndex)
            for (auto& [b, ib] : categoryIndex) {
                const auto [ga, ma, ca] = a;
                const auto [gb, mb, cb] = b;
                if ((ga & mb) && (gb & ma) && categoriesPair(ca, cb)) bareMask[size_t(ia)] |= 1 << ib;
            }
        for (Tick& t : ticks)
            for (Join& j : t.joins) {
                const int i = categoryIndex.at(std::make_tuple(j.group, j.mask, j.category));
                j.group = j.category == Category::None ? 0 : 1 << i;
                j.mask = bareMask[size_t(i)];
            }
    }
};
Level* Level::recording = nullptr;

Level& level() {
    static Level l;
    return l;
}

// Bare Bullet replaying the recorded world, built afresh.
struct BareWorld {
    btDefaultCollisionConstructionInfo info() {
        btDefaultCollisionConstructionInfo ci;
        const PhysicsWorld::Settings settings;
        ci.m_defaultMaxPersistentManifoldPoolSize = settings.maxPersistentManifolds;
        ci.m_defaultMaxCollisionAlgorithmPoolSize = settings.maxCollisionAlgorithms;
        return ci;
    }
    btDefaultCollisionConfiguration config{info()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::unordered_map<int, std::unique_ptr<btCollisionObject>> objects;

    BareWorld() {
        world.setGravity(btVector3(0, -9.81f, 0));
        world.setForceUpdateAllAabbs(false);
        objects.reserve(1024);
    }
    ~BareWorld() {
        for (auto& [id, o] : objects) {
            if (auto* b = btRigidBody::upcast(o.get())) world.removeRigidBody(b);
            else world.removeCollisionObject(o.get());
        }
    }

    void step(const Tick& t) {
        for (int id : t.leaves) {
            auto it = objects.find(id);
            if (auto* b = btRigidBody::upcast(it->second.get())) world.removeRigidBody(b);
            else world.removeCollisionObject(it->second.get());
            objects.erase(it);
        }
        for (const Join& j : t.joins) {
            std::unique_ptr<btCollisionObject> o;
            if (j.body) {
                btRigidBody::btRigidBodyConstructionInfo bi(j.mass, nullptr, j.shape, j.inertia);
                bi.m_startWorldTransform = j.pose;
                bi.m_linearDamping = j.linearDamping;
                bi.m_angularDamping = j.angularDamping;
                bi.m_friction = j.friction;
                bi.m_restitution = j.restitution;
                auto body = std::make_unique<btRigidBody>(bi);
                body->setCollisionFlags(j.flags);
                body->setFlags(j.bodyFlags);
                body->setLinearFactor(j.linearFactor);
                body->setAngularFactor(j.angularFactor);
                body->setLinearVelocity(j.linearVelocity);
                body->setAngularVelocity(j.angularVelocity);
                body->forceActivationState(j.activation);
                world.addRigidBody(body.get(), j.group, j.mask);
                body->setGravity(j.gravity);
                o = std::move(body);
            } else {
                o = std::make_unique<btCollisionObject>();
                o->setCollisionShape(j.shape);
                o->setWorldTransform(j.pose);
                o->setCollisionFlags(j.flags);
                o->setFriction(j.friction);
                o->setRestitution(j.restitution);
                o->forceActivationState(j.activation);
                world.addCollisionObject(o.get(), j.group, j.mask);
            }
            objects[j.id] = std::move(o);
        }
        for (const Move& m : t.moves) {
            btCollisionObject* o = objects.at(m.id).get();
            btRigidBody* b = btRigidBody::upcast(o);
            if (b && !b->isStaticOrKinematicObject()) {
                b->setCenterOfMassTransform(m.pose);
                b->setLinearVelocity(m.linearVelocity);
                b->setAngularVelocity(m.angularVelocity);
                b->activate(true);
            } else {
                o->setWorldTransform(m.pose);
                if (o->isKinematicObject()) o->activate(true);
                else world.updateSingleAabb(o);
            }
        }
        world.stepSimulation(kDt, 0, kDt);
    }
};

double since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

struct Pass {
    double game = 0, bare = 0;  // seconds over the timed frames
    double bulletGame = 0, bulletBare = 0;  // of which inside Bullet's own simulation step, each world
    int frames = 0;
};

// Time inside Bullet's own substep (its first tick callback to its last), to tell Bullet's share
// of the game's step from ours.
struct TickClock {
    std::chrono::steady_clock::time_point t0;
    double seconds = 0;
    static void pre(btDynamicsWorld* w, btScalar) { static_cast<TickClock*>(w->getWorldUserInfo())->t0 = std::chrono::steady_clock::now(); }
    static void post(btDynamicsWorld* w, btScalar) {
        auto* c = static_cast<TickClock*>(w->getWorldUserInfo());
        c->seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - c->t0).count();
    }
    void attach(btDynamicsWorld& w) {
        w.setInternalTickCallback(&pre, this, true);
        w.setInternalTickCallback(&post, this, false);
    }
    static void detach(btDynamicsWorld& w) {
        w.setInternalTickCallback(nullptr, nullptr, true);
        w.setInternalTickCallback(nullptr, nullptr, false);
    }
};

// One pass over the level, both halves side by side: each frame, the game's whole step and the
// bare world's steps of that frame, taking turns at going first, so that a change in the
// machine's load falls on both.
Pass run(const Level& l, Counts* game, Counts* bare) {
    Pass p;
    Run run(l.scene);
    BareWorld b;
    World& w = run.app->world();
    app::BotPilot pilot;
    size_t tick = 0;
    // The first frame builds what the start builds, as in the recording: not timed.
    pilot.drive(w);
    run.app->frame(kDt);
    for (; tick < l.ticks.size() && !l.ticks[tick].timed; ++tick) b.step(l.ticks[tick]);
    TickClock gameClock, bareClock;
    btDiscreteDynamicsWorld& gameBullet = run.bullet();
    gameClock.attach(gameBullet);
    bareClock.attach(b.world);
    for (int f = 0; f < l.frames && !run.over(); ++f) {
        pilot.drive(w);
        const size_t end = std::min(l.ticks.size(), tick + size_t(l.ticksInFrame[size_t(f)]));
        auto stepBare = [&] {
            const auto t0 = std::chrono::steady_clock::now();
            for (size_t i = tick; i < end; ++i) b.step(l.ticks[i]);
            p.bare += since(t0);
        };
        if (f % 2) stepBare();
        const auto t0 = std::chrono::steady_clock::now();
        run.app->frame(kDt);
        p.game += since(t0);
        if (f % 2 == 0) stepBare();
        tick = end;
        ++p.frames;
        if (game) game->add(run.bullet());
        if (bare) bare->add(b.world);
    }
    TickClock::detach(gameBullet);
    TickClock::detach(b.world);
    p.bulletGame = gameClock.seconds;
    p.bulletBare = bareClock.seconds;
    return p;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0.0 : n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// Time is the game's, per frame; bare_us the bare world's per frame; ratio the median of the
// passes' ratios, ratio_min and ratio_max their spread; bullet_game_us and bullet_bare_us the time
// inside Bullet's own substep a frame in each world (the game refits what it moved before the
// step, the bare world inside it); pairs, contacts and awake dynamic bodies per step, each world.
void BM_LongestLevelStep(benchmark::State& state) {
    const Level& l = level();
    std::vector<double> games, bares, ratios, bulletGames, bulletBares;
    Counts game, bare;
    int mismatched = 0;
    for (auto _ : state) {
        const bool first = games.empty();
        const Pass p = run(l, first ? &game : nullptr, first ? &bare : nullptr);
        mismatched += p.frames != l.frames;
        const double n = double(std::max(1, p.frames));
        games.push_back(p.game / n);
        bares.push_back(p.bare / n);
        ratios.push_back(p.bare > 0 ? p.game / p.bare : 0.0);
        bulletGames.push_back(p.bulletGame / n);
        bulletBares.push_back(p.bulletBare / n);
        state.SetIterationTime(p.game / n);
    }
    state.counters["bare_us"] = 1e6 * median(bares);
    state.counters["game_us"] = 1e6 * median(games);
    state.counters["ratio"] = median(ratios);
    // Bullet's own substep in each world: equal work, so a gap here is not our code's.
    state.counters["bullet_game_us"] = 1e6 * median(bulletGames);
    state.counters["bullet_bare_us"] = 1e6 * median(bulletBares);
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["frames"] = l.frames;
    state.counters["runs_off_record"] = mismatched;  // a game run that ended on another frame
    state.counters["objects"] = game.objects / std::max(1.0, game.steps);
    state.counters["awake_game"] = game.awake / std::max(1.0, game.steps);  // dynamic bodies awake
    state.counters["awake_bare"] = bare.awake / std::max(1.0, bare.steps);
    state.counters["pairs_game"] = game.pairs / std::max(1.0, game.steps);
    state.counters["pairs_bare"] = bare.pairs / std::max(1.0, bare.steps);
    state.counters["contacts_game"] = game.contacts / std::max(1.0, game.steps);
    state.counters["contacts_bare"] = bare.contacts / std::max(1.0, bare.steps);
    state.counters["level_scene"] = l.scene;
}
BENCHMARK(BM_LongestLevelStep)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(kIterations);

}  // namespace

BENCHMARK_MAIN();
