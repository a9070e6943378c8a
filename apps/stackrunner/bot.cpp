/*
 * Plays levels without a person and judges the result. BotPilot::drive runs before each game
 * frame: it lays the objects ahead out on a grid of sideways lanes and forward slices, finds the
 * cheapest path through it and turns the path into pointer events, which it also logs. playBotRun
 * owns one whole game with its own save folder, alternates drive and GameApp::frame until the run
 * ends, and can have RunChecks compare the game's counters after each frame. runBotCommand turns
 * arguments into setups, plays them one after another and derives the exit code from the results.
 */
#include "apps/stackrunner/bot.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "apps/stackrunner/game_app.h"
#include "engine/core/input.h"
#include "engine/data/content.h"
#include "apps/stackrunner/modules.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "game/gameplay/box.h"
#include "game/gameplay/moving_obstacle.h"
#include "game/gameplay/player_controller.h"
#include "game/gameplay/track_markers.h"
#include "game/levels/player_prefs.h"
#include "game/ui/ui_manager.h"

namespace sr::app {

namespace {

namespace fs = std::filesystem;

// Sideways distance between two neighbouring lanes. Halving it doubles the lanes, and also halves
// the distance that the reach in drive, which is counted in lanes, allows per slice.
constexpr float kLaneStep = 0.25f;
constexpr int kSlices = 18;            // planning horizon in units of track ahead
constexpr float kSliceLength = 1.0f;
constexpr float kCubeHalf = 0.49f;
constexpr float kMargin = 0.12f;       // keep this much air between the stack and a wall's side
// Far above what rewards can win back, yet finite, so the planner can still rank paths when each
// of them runs into something deadly.
constexpr float kDeath = 1e6f;

// Where a moving obstacle will be `dt` seconds from now, replaying its own bounce.
glm::vec3 predictedShift(const MovingObstacle& m, float dt) {
    // An obstacle that is switched off or has no duration does not move. This also keeps the
    // divisions by Duration below away from zero.
    if (!m.enabled() || m.Duration <= 0.0f) return glm::vec3(0.0f);
    float t = m.time;
    bool right = m.Right;
    // The way still to go, in the obstacle's own time units. With Duration 2, time 1.5, heading
    // right, Speed 1 and dt 1, it uses 0.5 to reach the end, turns, and spends the other 0.5
    // coming back to 1.5: a shift of zero.
    float left = dt * m.Speed;
    // At most 64 legs are replayed, so a very short Duration or a long look ahead cannot hold up
    // the frame.
    for (int guard = 0; left > 0.0f && guard < 64; ++guard) {
        float room = right ? m.Duration - t : t;
        if (left < room) {
            t += right ? left : -left;
            left = 0.0f;
        } else {
            t = right ? m.Duration : 0.0f;
            left -= room;
            right = !right;
        }
    }
    // The result is an offset from the present position, not a position, so the caller can add it
    // to bounds it measured now.
    const glm::vec3 now = glm::mix(m.StartPos, m.EndPos, m.time / m.Duration);
    return glm::mix(m.StartPos, m.EndPos, t / m.Duration) - now;
}

// Looks at the object itself first, then up its parents, since the collider may sit below the
// object that carries the movement. The nearest one wins; null means the object stands still.
const MovingObstacle* movingAbove(const GameObject& o) {
    for (const Transform* t = &o.transform(); t; t = t->parent())
        if (auto* m = t->gameObject().getComponent<MovingObstacle>()) return m;
    return nullptr;
}

// The grid of one drive call, built anew each time. Both tables are indexed [lane][slice]. Lane 0
// lies at -sideMax and the last at about +sideMax: with sideMax 2 there are 17 lanes, and lane 8
// is the middle.
struct Plan {
    int lanes = 0;
    float sideMax = 0.0f;
    // cost[k][i]: what being in lane i over slice k costs (negative: what it gains).
    std::vector<std::array<float, kSlices>> cost;
    // hazard[k][i]: the part of it that hurts, for sweeping through a lane on the way.
    std::vector<std::array<float, kSlices>> hazard;
    float laneX(int i) const { return -sideMax + float(i) * kLaneStep; }
};

}  // namespace

// The pilot sends its pointer events only through down, move and up, so the timeline misses none.
// The stamp is the clock before the coming frame, the same time GameApp::frame hands to an input
// script, which lets the events land on the same frame when played back.
void BotPilot::down(World& w, glm::vec2 p) {
    w.input().pointerDown(p);
    timeline_.push_back({{"t", w.clock().time}, {"type", "down"}, {"x", p.x}, {"y", p.y}});
}
void BotPilot::move(World& w, glm::vec2 p) {
    w.input().pointerMove(p);
    timeline_.push_back({{"t", w.clock().time}, {"type", "move"}, {"x", p.x}, {"y", p.y}});
}
void BotPilot::up(World& w, glm::vec2 p) {
    w.input().pointerUp(p);
    timeline_.push_back({{"t", w.clock().time}, {"type", "up"}, {"x", p.x}, {"y", p.y}});
}

// A small state machine comes first: no live player, start screen, letting go of the start tap,
// putting the finger down. Each of these sends at most one event and returns, so the game sees
// press and release in separate frames. Planning and steering happen only once the finger is held.
void BotPilot::drive(World& world) {
    ++frame_;
    Input& in = world.input();
    const float w = float(in.screenWidth()), h = float(in.screenHeight());
    PlayerController* p = PlayerController::Instance.get();
    // Without a living player there is nothing to steer. The finger is lifted once, and held_
    // keeps later frames from lifting it again.
    if (!p || p->IsDead) {
        if (held_) up(world, {pointerX_, h * 0.47f});
        held_ = false;
        return;
    }
    if (p->SpeedMultiplier == 0.0f) {
        // The start screen: a tap, released on the next frame, starts the run.
        if (frame_ < 3) return;
        // Presses on frames 3, 23, 43 and so on, each released one frame later, so a tap that did
        // not start the run is tried again.
        if (!tapDown_ && frame_ % 20 == 3) {
            down(world, {w * 0.5f, h * 0.31f});
            tapDown_ = true;
        } else if (tapDown_) {
            up(world, {w * 0.5f, h * 0.31f});
            tapDown_ = false;
        }
        return;
    }
    started_ = true;
    // The run can begin while the start tap is still down. That press is ended first, or the
    // steering press would be a second down without an up between.
    if (tapDown_) {
        up(world, {w * 0.5f, h * 0.31f});
        tapDown_ = false;
        return;
    }
    // The finger goes down mid-screen without moving, which leaves equal room to drag either way.
    // The first drag comes a frame later.
    if (!held_) {
        pointerX_ = w * 0.5f;
        down(world, {pointerX_, h * 0.47f});
        held_ = true;
        return;
    }

    // --- look ahead ---
    const Transform& root = p->transform();
    // Kept at 1 or more because arrival times and the lane reach are divided by it.
    const float speed = std::max(p->CurrentSpeed(), 1.0f);
    const int stack = p->CurrentStackNum;
    Plan plan;
    plan.sideMax = std::max(p->SideMax, 0.0f);
    // Rounded to the nearest whole number of steps, so a width that floating point puts slightly
    // short keeps its last lane. SideMax 0 gives a single lane at x = 0.
    plan.lanes = int(std::floor(2.0f * plan.sideMax / kLaneStep + 0.5f)) + 1;
    plan.cost.assign(size_t(plan.lanes), {});
    plan.hazard.assign(size_t(plan.lanes), {});
    // Slices are centred on whole units: z from -0.5 up to 0.5 is slice 0, and z = 3.7 falls in
    // slice 4. Anything further behind comes out negative.
    auto sliceOf = [](float z) { return int(std::floor((z + 0.5f) / kSliceLength)); };
    // Rewards further ahead count a little less, so a near cube is taken before a far one.
    auto near = [](int k) { return 1.0f - 0.5f * float(k) / float(kSlices); };

    for (auto& up : world.allObjects()) {
        GameObject& o = *up;
        if (o.destroyRequested() || !o.activeInHierarchy()) continue;
        const std::string& tag = o.tag();
        if (tag == "Collectible" || tag == "Gem" || tag == "Magnet") {
            if (tag == "Collectible") {
                const Box* b = o.getComponent<Box>();
                if (!b || b->IsFollwoing) continue;  // a magnet already has it
            }
            // In the player's own space z is the distance ahead and x the sideways offset, so the
            // plan keeps working after the track turns.
            glm::vec3 l = root.inverseTransformPoint(o.transform().position());
            int k = sliceOf(l.z);
            if (k < 0 || k >= kSlices) continue;
            // Higher cubes of a column join anyway once the bottom one is reached.
            float gain = tag == "Collectible" ? 30.0f : tag == "Gem" ? 8.0f : 20.0f;
            float reach = tag == "Collectible" ? 0.9f : 0.95f;
            // Each lane close enough to touch the item gets the gain, so the planner may pick
            // whichever of them suits the rest of the path. Gains in the same cell add up.
            for (int i = 0; i < plan.lanes; ++i)
                if (std::abs(plan.laneX(i) - l.x) < reach) plan.cost[size_t(i)][size_t(k)] -= gain * near(k);
            continue;
        }
        const bool wall = tag == "Wall";
        if (!wall && tag != "Lava") continue;
        const BoxCollider* box = o.getComponent<BoxCollider>();
        if (!box || !box->enabled()) continue;
        glm::vec3 shift(0.0f);
        const glm::vec3 c = box->center(), half = box->size() * 0.5f;
        // The box may be rotated against the player, so all eight corners are transformed and
        // their extremes taken. The bounds are player-local, but the top is kept as a world height
        // because the stack is compared with it in world units.
        glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
        float topY = -std::numeric_limits<float>::max();
        for (int corner = 0; corner < 8; ++corner) {
            glm::vec3 q = c + glm::vec3(corner & 1 ? half.x : -half.x, corner & 2 ? half.y : -half.y,
                                        corner & 4 ? half.z : -half.z);
            glm::vec3 wp = o.transform().transformPoint(q);
            glm::vec3 l = root.inverseTransformPoint(wp);
            lo = glm::min(lo, l);
            hi = glm::max(hi, l);
            topY = std::max(topY, wp.y);
        }
        // Tested before the prediction, so obstacles already passed or beyond the horizon cost no
        // further work.
        if (hi.z < -0.6f || lo.z > float(kSlices) * kSliceLength) continue;
        if (const MovingObstacle* m = movingAbove(o)) {
            // The moment that matters is when the player reaches the near face: 10 units ahead at
            // speed 5 asks for the position in 2 seconds. The shift is a world direction, so only
            // the root's rotation is undone before it is added.
            shift = predictedShift(*m, std::max(lo.z, 0.0f) / speed);
            glm::vec3 ls = glm::inverse(root.rotation()) * shift;
            lo += ls;
            hi += ls;
        }
        // Cube i of the stack spans world heights [i, i + 1] above the track at y = 0.
        const float baseY = root.position().y - 0.5f;
        // How many cubes of the stack the obstacle is tall enough to hit. The 0.05 absorbs small
        // overhangs: a top 1.04 above the base counts as 1, one at 1.2 as 2.
        const int high = int(std::ceil(topY - baseY - 0.05f));
        // A wall whose top does not rise above the track cannot hit a cube.
        if (wall && high <= 0) continue;
        float hurt;
        // A wall as high as the stack is deadly; a lower one is priced per cube lost. With 5 cubes
        // a wall of height 2 costs 800, far more than a single cube's gain of 30, so it is hit
        // only when going round is worse.
        if (wall)
            hurt = high >= stack ? kDeath : 400.0f * float(high);
        else
            hurt = stack <= 2 ? kDeath : 5000.0f;
        // Clamped to the grid: an obstacle already alongside starts at slice 0, and a long one is
        // cut off at the horizon.
        int k0 = std::max(0, sliceOf(lo.z)), k1 = std::min(kSlices - 1, sliceOf(hi.z));
        // A wall hurts once, at its face; lava all along.
        if (wall) k1 = k0;
        if (k0 >= kSlices || k1 < k0) continue;
        for (int i = 0; i < plan.lanes; ++i) {
            float x = plan.laneX(i);
            // The cube's half width plus the margin is 0.61. A wall from -0.5 to 0.5 therefore
            // blocks the lanes from -1 to 1, while the lane at 1.25 is free.
            if (x + kCubeHalf + kMargin <= lo.x || x - kCubeHalf - kMargin >= hi.x) continue;
            for (int k = k0; k <= k1; ++k) {
                plan.cost[size_t(i)][size_t(k)] += hurt;
                plan.hazard[size_t(i)][size_t(k)] += hurt;
            }
        }
    }

    // --- plan: the cheapest path of lanes through the slices ---
    const Transform* g = p->Graphics ? &p->Graphics->transform() : nullptr;
    // Planning starts from where the stack really is, not from where it was last told to go,
    // because the easing may still be under way.
    const float nowX = g ? g->localPosition().x : 0.0f;
    // The nearest lane: with sideMax 2 and the stack at 0.3, 9.2 rounds to lane 9 at x = 0.25. The
    // clamp covers a stack slightly outside the track's limits.
    const int start = std::clamp(int(std::lround((nowX + plan.sideMax) / kLaneStep)), 0, plan.lanes - 1);
    // How many lanes the stack can cross over one slice: the sideways easing is quick, a boost
    // leaves it less time.
    const int reach = std::max(2, int(8.0f * (p->FrwdMoveSpeed / speed)));
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<std::array<float, kSlices>> best(size_t(plan.lanes));
    std::vector<std::array<int, kSlices>> from(size_t(plan.lanes));
    // Both end lanes belong to the sweep. A path from lane a to b in slice k pays for hazards in a
    // as well, so dodging is cheapest when the move is over before the wall's slice.
    auto shiftCost = [&](int a, int b, int k) {
        // Crossing lanes costs a little (steady steering), sweeping through a hazard costs it.
        float c = 0.4f * std::abs(float(a - b)) * kLaneStep;
        int lo = std::min(a, b), hi = std::max(a, b);
        float worst = 0.0f;
        for (int m = lo; m <= hi; ++m) worst = std::max(worst, plan.hazard[size_t(m)][size_t(k)]);
        return c + worst;
    };
    // Slice 0 is filled from the current lane alone; lanes out of reach get infinity and so cannot
    // begin a path. The small price on distance from the middle decides between otherwise equal
    // lanes.
    for (int i = 0; i < plan.lanes; ++i) {
        best[size_t(i)][0] = std::abs(i - start) <= reach
                                 ? shiftCost(start, i, 0) + plan.cost[size_t(i)][0] + 0.02f * std::abs(plan.laneX(i))
                                 : inf;
        from[size_t(i)][0] = start;
    }
    // best[i][k] is the cheapest total that ends in lane i at slice k, and from[i][k] the lane it
    // came from. Each slice needs only the one before it, so the slices must be filled in order.
    for (int k = 1; k < kSlices; ++k)
        for (int i = 0; i < plan.lanes; ++i) {
            float b = inf;
            int arg = i;
            for (int j = std::max(0, i - reach); j <= std::min(plan.lanes - 1, i + reach); ++j) {
                float v = best[size_t(j)][size_t(k - 1)];
                // Such a lane cannot be reached yet, so it must not become a predecessor.
                if (v == inf) continue;
                v += shiftCost(j, i, k);
                if (v < b) b = v, arg = j;
            }
            best[size_t(i)][size_t(k)] = b + plan.cost[size_t(i)][size_t(k)] + 0.02f * std::abs(plan.laneX(i));
            from[size_t(i)][size_t(k)] = arg;
        }
    // The cheapest lane at the horizon ends the path; on a tie the lower lane number wins. The
    // starting lane can be reached in every slice, so at least one total is finite.
    int lane = 0;
    for (int i = 1; i < plan.lanes; ++i)
        if (best[size_t(i)][kSlices - 1] < best[size_t(lane)][kSlices - 1]) lane = i;
    std::array<int, kSlices> path{};
    // Walks the predecessors backwards from the horizon, which yields the lane for each slice.
    for (int k = kSlices - 1; k >= 0; --k) {
        path[size_t(k)] = lane;
        lane = from[size_t(lane)][size_t(k)];
    }
    // Steer for where the path is a couple of units ahead, so the easing is there in time.
    target_ = plan.laneX(path[std::min<size_t>(2, kSlices - 1)]);

    // --- steer: drag the pointer by what moves the target there ---
    const float sens = p->Sensitivity != 0.0f ? p->Sensitivity : 1.0f;
    // Takes a drag across the whole screen width as Sensitivity units of target movement. With
    // sensitivity 5 on a screen 1000 wide, moving the target by 1 needs 200 pixels. The difference
    // is taken from the desired position, so movement already asked for is not asked for again.
    float nx = pointerX_ + (target_ - p->DesiredLocalPos.x) / sens * w;
    if (nx < 0.04f * w || nx > 0.96f * w) {
        // Out of screen: lift the finger; it goes down again in the middle next frame.
        up(world, {pointerX_, h * 0.47f});
        held_ = false;
        return;
    }
    // No event is sent when the target stands, which keeps the timeline short.
    if (nx != pointerX_) {
        pointerX_ = nx;
        move(world, {pointerX_, h * 0.47f});
    }
}

// Some keys depend on the run: violations appears whenever checks were on, even as an empty list,
// while track is missing if the run stopped before it was counted. Seconds are rounded to
// milliseconds, so 12.34567 prints as 12.346.
nlohmann::json BotRunResult::toJson(const BotRunSetup& setup) const {
    nlohmann::json j;
    if (setup.sceneFile.empty())
        j["scene"] = setup.scene;
    else
        j["scene_file"] = setup.sceneFile;
    j["seed"] = setup.seed ? nlohmann::json(*setup.seed) : nlohmann::json(nullptr);
    j["level"] = setup.level;
    j["outcome"] = outcome;
    j["multiplier"] = multiplier;
    j["gems"] = gems;
    j["gems_won"] = gemsWon;
    j["stack"] = stack;
    j["max_stack"] = maxStack;
    j["seconds"] = std::round(seconds * 1000.0) / 1000.0;
    if (!track.is_null()) j["track"] = track;
    if (setup.check) j["violations"] = violations;
    if (!error.empty()) j["error"] = error;
    return j;
}

namespace {

// The number of scenes in the content's scene list (0 when it cannot be read).
int sceneCountOf(const std::string& contentDir) {
    // Types are registered first because Content is built over the registry. Only the index is
    // loaded here; no scene is built and no world exists.
    TypeRegistry registry;
    registerAllTypes(registry);
    Content content(contentDir, registry);
    registerAllAssets(content);
    std::vector<LoadError> errors;
    if (!content.loadIndex(errors)) return 0;
    return int(content.scenes().size());
}

// What the level is made of, counted on its objects as the run starts.
nlohmann::json trackCounts(const World& w) {
    int cubes = 0, walls = 0, moving = 0, lava = 0, gems = 0, pads = 0, magnets = 0, turns = 0, checkpoints = 0;
    for (auto& up : w.allObjects()) {
        const GameObject& o = *up;
        if (o.destroyRequested()) continue;
        const std::string& tag = o.tag();
        if (tag == "Collectible") ++cubes;
        else if (tag == "Gem") ++gems;
        else if (tag == "Speed") ++pads;
        else if (tag == "Magnet") ++magnets;
        else if (tag == "Lava" && o.getComponent<BoxCollider>()) ++lava;
        else if (tag == "Wall" && o.getComponent<BoxCollider>()) (movingAbove(o) ? moving : walls) += 1;
        if (o.getComponent<TurnPoint>()) ++turns;
        if (o.getComponent<CheckPoint>()) ++checkpoints;
    }
    return {{"cubes", cubes}, {"walls", walls}, {"moving_walls", moving}, {"lava", lava}, {"gems", gems},
            {"speed_pads", pads}, {"magnets", magnets}, {"turns", turns}, {"checkpoints", checkpoints}};
}

// Leaves out objects already marked for destruction, which may still be in the list, so that two
// counts can be compared.
size_t liveObjects(const World& w) {
    size_t n = 0;
    for (auto& o : w.allObjects())
        if (!o->destroyRequested()) ++n;
    return n;
}

int cubesUnderGraphics(const PlayerController& p) {
    if (!p.Graphics) return 0;
    int n = 0;
    for (const Transform* c : p.Graphics->transform().children())
        if (c->gameObject().getComponent<Box>()) ++n;
    return n;
}

// The checks of one run, every frame.
class RunChecks {
public:
    void frame(World& w, double t) {
        PlayerController* p = PlayerController::Instance.get();
        UIManager* ui = UIManager::Instance.get();
        if (!p || !ui) return;
        auto fail = [&](const std::string& what) {
            // Capped at 20 because a broken count usually stays broken and would add a line every
            // frame.
            if (violations.size() < 20) violations.push_back("t=" + std::to_string(t) + ": " + what);
        };
        if (p->CurrentStackNum != int(p->BoxList.size()))
            fail("CurrentStackNum " + std::to_string(p->CurrentStackNum) + " but BoxList holds " +
                 std::to_string(p->BoxList.size()));
        // After a win Graphics is left standing with the stack; the count still holds.
        const int under = cubesUnderGraphics(*p);
        if (under != p->CurrentStackNum)
            fail("CurrentStackNum " + std::to_string(p->CurrentStackNum) + " but " + std::to_string(under) +
                 " cubes under Graphics");
        // The saved wallet moves only when a panel control is used; the bot touches none.
        const int saved = UIManager::GemNum();
        if (!savedWallet_) savedWallet_ = saved;
        if (saved != *savedWallet_) fail("saved wallet changed from " + std::to_string(*savedWallet_) + " to " + std::to_string(saved));
        // The live wallet grows by one per gem that reached the counter, never by more than the
        // gems picked up, and the run's count keeps step with it until the multiplier.
        const int live = ui->currentGemNum();
        // The first call sets the baseline, so the live wallet may start at any amount.
        if (!liveStart_) liveStart_ = live, lastLive_ = live;
        if (live < lastLive_) fail("live wallet fell from " + std::to_string(lastLive_) + " to " + std::to_string(live));
        if (live - *liveStart_ > p->gemsCollected())
            fail("live wallet rose by " + std::to_string(live - *liveStart_) + " with " +
                 std::to_string(p->gemsCollected()) + " gems picked up");
        // Skipped once the win dance starts, since the multiplier then changes the run's count
        // without the wallet following in step.
        if (!p->IsDancing && ui->RoundCollectedGems != live - *liveStart_)
            fail("run gems " + std::to_string(ui->RoundCollectedGems) + " but the wallet rose by " +
                 std::to_string(live - *liveStart_));
        lastLive_ = live;
        (void)w;
    }
    std::vector<std::string> violations;

private:
    std::optional<int> savedWallet_, liveStart_;
    int lastLive_ = 0;
};

}  // namespace

// Builds a complete game, plays it and tears it down again. A failure to start, a missing player
// or a run that never begins is reported as outcome "error" with a message, not thrown.
BotRunResult playBotRun(const BotRunSetup& setup) {
    BotRunResult r;
    static int counter = 0;
    // The process id separates bots running side by side and the counter separates runs within one
    // process, so no run reads the saves of another.
    const fs::path dir = fs::temp_directory_path() /
                         ("sr_bot_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    fs::remove_all(dir);
    Options o;
    o.headless = true;
    if (setup.sceneFile.empty())
        o.scene = setup.scene;
    else
        o.sceneFile = setup.sceneFile;
    o.contentDir = setup.contentDir;
    o.dataDir = (dir / "data").string();
    o.presetInts.emplace_back("CurrentLevel", setup.level);
    if (setup.seed) o.presetInts.emplace_back("SelectedSeed", *setup.seed);
    // A run is judged on play alone: no ad stands between the win and its panel.
    o.ads.push_back("fill=0");
    {
        // This scope destroys the game before its folder is removed below.
        GameApp app;
        std::string error;
        if (!app.start(o, error)) {
            r.outcome = "error";
            r.error = error;
            while (!r.error.empty() && r.error.back() == '\n') r.error.pop_back();
            fs::remove_all(dir);
            return r;
        }
        World& world = app.world();
        BotPilot pilot;
        const float dt = 1.0f / 60.0f;
        RunChecks checks;
        double startedAt = -1.0, endedAt = -1.0;
        size_t objectsAtStart = 0;
        int frame = 0;
        for (;; ++frame) {
            // The pilot acts first, so its events are already waiting when the frame processes
            // input.
            pilot.drive(world);
            app.frame(dt);
            const double t = world.clock().time;
            // Counted after the third frame. The reload check further down also lets three frames
            // pass, so both counts are taken at the same age of the scene.
            if (frame == 2) {
                objectsAtStart = liveObjects(world);
                r.track = trackCounts(world);
            }
            PlayerController* p = PlayerController::Instance.get();
            if (!p) {
                r.outcome = "error";
                r.error = "the scene has no player";
                break;
            }
            if (setup.check) checks.frame(world, t);
            r.maxStack = std::max(r.maxStack, p->CurrentStackNum);
            if (startedAt < 0 && pilot.started()) startedAt = t;
            // IsDead is set for a win too; IsDancing tells the two apart. Only the first such
            // frame is recorded, while the loop goes on for the icons.
            if (endedAt < 0 && p->IsDead) {
                endedAt = t;
                r.outcome = p->IsDancing ? "win" : "death";
                r.multiplier = p->lastMultiplier();
                r.stack = p->CurrentStackNum;
            }
            // Flying gem icons land within a second or so of the end.
            if (endedAt >= 0 && t - endedAt >= 1.5) break;
            // Measured from the start of the run, so time on the start screen does not count
            // against the limit.
            if (startedAt >= 0 && endedAt < 0 && t - startedAt > setup.maxSeconds) {
                endedAt = t;
                r.outcome = "timeout";
                r.stack = p->CurrentStackNum;
                break;
            }
            if (startedAt < 0 && t > 10.0) {
                r.outcome = "error";
                r.error = "the run never started";
                break;
            }
        }
        // Read after the loop and before the reload below, which would replace the player and the
        // UI with new ones.
        if (PlayerController* p = PlayerController::Instance.get()) r.gems = p->gemsCollected();
        if (UIManager* ui = UIManager::Instance.get()) r.gemsWon = ui->RoundCollectedGems;
        if (startedAt >= 0 && endedAt >= 0) r.seconds = endedAt - startedAt;
        if (setup.check) {
            r.violations = std::move(checks.violations);
            // The same scene loaded again holds as many objects as it did the first time: nothing
            // of the run outlives its scene.
            if (setup.sceneFile.empty()) {
                world.loadScene(setup.scene);
            } else {
                std::vector<LoadError> errs;
                world.loadSceneWith(-1, [&](World& w) {
                    return app.content().buildScene(w, fs::absolute(setup.sceneFile).string(), errs);
                });
            }
            for (int i = 0; i <= 2; ++i) app.frame(dt);
            const size_t again = liveObjects(world);
            if (again != objectsAtStart)
                r.violations.push_back("scene reload: " + std::to_string(again) + " objects, first load " +
                                       std::to_string(objectsAtStart));
        }
        if (!setup.recordFile.empty()) {
            std::ofstream f(setup.recordFile);
            if (!(f << pilot.timeline().dump(1) << "\n")) r.error = "--record: cannot write '" + setup.recordFile + "'";
        }
        std::string e;
        app.finish(e);
    }
    fs::remove_all(dir);
    return r;
}

// Reads all arguments before the first run, so a bad one stops the command before anything is
// played. Each result is flushed as it is printed, so finished runs remain visible if a later one
// fails.
int runBotCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const char* usage =
        "usage: stackrunner bot [--scene N | --seed S] [--runs K] [--check] [--content DIR] [--max-seconds S]\n"
        "  --scene N   play scene N of the scene list (default 1)\n"
        "  --seed S    play the generated scene with stored seed S; with --runs K seeds S .. S+K-1\n"
        "  --scene-file PATH  play a scene file outside the scene list\n"
        "  --runs K    play K runs (default 1)\n"
        "  --record FILE  write the (last) run's pointer timeline, for --input and --screenshot\n"
        "  --check     check the run's invariants every frame; a broken one fails the command\n"
        "One JSON line per run: outcome (win, death, timeout), multiplier, gems, stack, seconds.\n"
        "Exit code 0 when every run was won, 1 when one was not, 2 on a bad argument.\n";
    BotRunSetup setup;
    setup.contentDir = defaultContentDir();
    std::optional<int> scene, seed;
    int runs = 1;
    bool lose = false;
    // Takes the value after the option and moves i onto it, so the argument loop does not see it
    // again. It writes its own message and returns false when the value is missing or unusable.
    auto number = [&](size_t& i, const std::string& name, long lo, long hi, long& v) {
        if (i + 1 >= args.size()) return err << "bot: " << name << " needs a value\n", false;
        const std::string& s = args[++i];
        char* end = nullptr;
        errno = 0;
        v = std::strtol(s.c_str(), &end, 10);
        // *end catches trailing text such as "12x", errno catches values too large for long, and
        // the range check covers the rest.
        if (s.empty() || *end || errno || v < lo || v > hi)
            return err << "bot: " << name << " expects a whole number from " << lo << " to " << hi << ", got '" << s
                       << "'\n",
                   false;
        return true;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        long v = 0;
        if (a == "--scene") {
            if (!number(i, a, 0, 100000, v)) return 2;
            scene = int(v);
        } else if (a == "--seed") {
            if (!number(i, a, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), v)) return 2;
            seed = int(v);
        } else if (a == "--runs") {
            if (!number(i, a, 1, 100000, v)) return 2;
            runs = int(v);
        } else if (a == "--max-seconds") {
            if (!number(i, a, 1, 3600, v)) return 2;
            setup.maxSeconds = double(v);
        } else if (a == "--scene-file") {
            if (i + 1 >= args.size()) return err << "bot: --scene-file needs a file\n", 2;
            setup.sceneFile = args[++i];
            if (!fs::is_regular_file(setup.sceneFile)) return err << "bot: --scene-file: no file '" << setup.sceneFile << "'\n", 2;
        } else if (a == "--record") {
            if (i + 1 >= args.size()) return err << "bot: --record needs a file\n", 2;
            setup.recordFile = args[++i];
        } else if (a == "--check") {
            setup.check = true;
        } else if (a == "--content") {
            if (i + 1 >= args.size()) return err << "bot: --content needs a folder\n", 2;
            setup.contentDir = args[++i];
        } else if (a == "--help") {
            out << usage;
            return 0;
        } else {
            err << "bot: unknown argument '" << a << "'\n" << usage;
            return 2;
        }
    }
    if (int(scene.has_value()) + int(seed.has_value()) + int(!setup.sceneFile.empty()) > 1)
        return err << "bot: --scene, --scene-file and --seed cannot be used together\n", 2;
    if (setup.contentDir.empty()) return err << "bot: " << contentNotFound() << "\n", 2;
    for (int k = 0; k < runs; ++k) {
        BotRunSetup s = setup;
        if (seed) {
            // Added in 64 bits, because a seed close to the int limit plus k would overflow int
            // arithmetic.
            s.seed = int(std::int64_t(*seed) + k);
            s.scene = -1;  // the last scene: filled in below from the scene list
        } else {
            s.scene = scene.value_or(1);
        }
        BotRunResult r;
        if (s.seed) {
            // Learn the scene count without starting a game: read the content index.
            s.scene = sceneCountOf(s.contentDir) - 1;
            if (s.scene < 1) {
                err << "bot: the scene list of '" << s.contentDir << "' has no level scene\n";
                return 2;
            }
        }
        // The saved level follows the scene number; scene 0 still starts at level 1.
        s.level = s.scene >= 1 ? s.scene : 1;
        r = playBotRun(s);
        if (r.outcome == "error") {
            err << "bot: " << r.error << "\n";
            return 2;
        }
        out << r.toJson(s).dump() << "\n" << std::flush;
        // One lost run or broken check marks the batch, but the remaining runs are still played.
        if (r.outcome != "win" || !r.violations.empty()) lose = true;
    }
    return lose ? 1 : 0;
}

}  // namespace sr::app
