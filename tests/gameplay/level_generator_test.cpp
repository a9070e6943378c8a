// The level generator: where checkpoints go, how the pool weights are shared out, when a pool
// leaves the draw, the "no chance" draws, the snap point rule, that one seed always gives one
// track, and that validate names what is wrong in the authored generator data.

#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "apps/stackrunner/modules.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/content.h"
#include "engine/render/debug_draw.h"
#include "game/levels/game_manager.h"

namespace sr {
namespace {

namespace fs = std::filesystem;

// A tile made in code: a root named `name` with a "snap point" child `length` ahead (or none).
class TestTile : public Prefab {
public:
    // `turn` is in degrees about the y axis and turns only the snap point, so it shows in the tile
    // placed next, not in this one.
    TestTile(std::string name, float length = 10.0f, bool hasSnap = true, float turn = 0.0f)
        : name_(std::move(name)), length_(length), hasSnap_(hasSnap), turn_(turn) {}
    const std::string& name() const override { return name_; }
    // "Ground" is created before the snap point, so the generator has to find the snap point by
    // name and can't just take the first child. With `hasSnap` false there is nothing to find.
    GameObject* build(World& world, Transform* parent) const override {
        GameObject* root = world.createObject(name_, parent);
        world.createObject("Ground", &root->transform());
        if (hasSnap_) {
            GameObject* snap = world.createObject("snap point", &root->transform());
            // Set in the root's local space, so wherever the root is later moved or turned, the
            // end of the tile goes with it.
            snap->transform().setLocalPosition({0.0f, 0.0f, length_});
            snap->transform().setLocalRotation(glm::angleAxis(glm::radians(turn_), glm::vec3(0, 1, 0)));
        }
        return root;
    }

private:
    std::string name_;
    float length_;
    bool hasSnap_;
    float turn_;
};

PrefabRef tile(const std::string& name, float length = 10.0f, bool hasSnap = true, float turn = 0.0f) {
    return std::make_shared<TestTile>(name, length, hasSnap, turn);
}

// Templates are named prefix plus index, so `pool("A", 3, ...)` holds A0, A1 and A2. The limit
// fields keep their defaults; tests that need a limit set it afterwards.
MapSegment pool(const std::string& prefix, int templates, float chance, float decrease = 0.5f) {
    MapSegment s;
    for (int i = 0; i < templates; ++i) s.Platforms.push_back(tile(prefix + std::to_string(i)));
    s.Chance = chance;
    s.DecreaseMultiplier = decrease;
    return s;
}

// Gives each test a fresh world with a start object and a manager that has its three fixed tiles.
// `Segments` and `MinMaxTileAmount` are left to the test, which must set them before calling
// `GenerateLevel`.
class Generator : public ::testing::Test {
protected:
    Generator() : world(registry()) {
        start = world.createObject("TrackStart");
        gm = world.createObject("GameManager")->addComponent<GameManager>();
        gm->SafeZone = tile("Safe");
        gm->CheckPoint = tile("CP");
        gm->FinishLine = tile("Finish");
        gm->CurrentSnapPoint = start;
    }
    // Filled once, on first use, and then shared by the worlds of these tests. Being a function
    // static, it outlives each of them.
    static const TypeRegistry& registry() {
        static TypeRegistry r = [] {
            TypeRegistry reg;
            app::registerAllTypes(reg);
            return reg;
        }();
        return r;
    }
    // The placed tiles by kind: S safe zone, C checkpoint, F finish, t a pool's tile.
    std::string kinds() const {
        // Names are compared whole, and whatever isn't one of the three fixed tiles counts as a
        // pool tile. Safe, T3, CP, T7, Finish gives "StCtF".
        std::string out;
        for (auto& h : gm->generatedTiles()) {
            const std::string& n = h->name();
            out += n == "Safe" ? 'S' : n == "CP" ? 'C' : n == "Finish" ? 'F' : 't';
        }
        return out;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (auto& h : gm->generatedTiles()) out.push_back(h->name());
        return out;
    }
    // A seed whose first two draws give b and the divisor wanted (the draws come in that order).
    static int seedFor(TileAmount amount, int divisor) {
        // Replays the generator's own opening draws on a separate `Random`, so it holds only while
        // `GenerateLevel` draws the tile count first and the divisor second. A result of -1 means
        // none of the 10000 seeds fits.
        for (int s = 0; s < 10000; ++s) {
            Random r;
            r.seed(s);
            // The value is dropped on purpose: the call only moves the random sequence on, so that
            // the next draw is the divisor.
            r.range(amount.x, amount.y);
            // The upper bound is exclusive, so the divisor is 1 or 2.
            if (r.range(1, 3) == divisor) return s;
        }
        return -1;
    }
    // Owns the objects that `start` and `gm` point to; both pointers are good only as long as this
    // world lives.
    World world;
    GameObject* start = nullptr;
    GameManager* gm = nullptr;
};

// `b` is the tile count, and `track` is the expected result in the letters of `kinds()`.
struct CheckpointCase {
    const char* name;
    int b, divisor;
    const char* track;
};

// `Generator` already derives from `::testing::Test`, so the parameter comes in through
// `WithParamInterface`; `TestWithParam` would bring a second `Test` base.
class Checkpoints : public Generator, public ::testing::WithParamInterface<CheckpointCase> {};

TEST_P(Checkpoints, GoBeforePositionsCTwoCFourCBelowTheTileCount) {
    const CheckpointCase& c = GetParam();
    // The upper end is exclusive, so {10, 11} can only give 10 tiles.
    gm->MinMaxTileAmount = {c.b, c.b + 1};
    // Twenty templates outnumber the largest case's 11 tiles, and a weight of 100 that never
    // shrinks makes each draw hit. No position stays empty, so the track string depends on the
    // checkpoints alone.
    gm->Segments = {pool("T", 20, 100.0f, 1.0f)};
    const int seed = seedFor(gm->MinMaxTileAmount, c.divisor);
    ASSERT_GE(seed, 0);
    LogCapture log;
    gm->GenerateLevel(seed);
    EXPECT_EQ(kinds(), c.track);
    EXPECT_TRUE(log.contains(std::to_string(c.b))) << "the tile count goes to the debug log";
}

// The step c is b / divisor rounded down, and positions count from 0. For b 11 and divisor 2, c is
// 5: checkpoints stand before positions 5 and 10. For b 10, c is 5 again, but 10 is not below the
// tile count, so only the first remains. With divisor 1, c equals b and no position qualifies.
INSTANTIATE_TEST_SUITE_P(
    LevelGenerator, Checkpoints,
    ::testing::Values(CheckpointCase{"b10_divisor1_none", 10, 1, "SttttttttttF"},
                      CheckpointCase{"b10_divisor2_before5", 10, 2, "StttttCtttttF"},
                      CheckpointCase{"b11_divisor2_before5_and_10", 11, 2, "StttttCtttttCtF"},
                      CheckpointCase{"b3_divisor2_before1_and_2", 3, 2, "StCtCtF"},
                      // Unreachable with authored data (x >= 2): one checkpoint first, no endless loop.
                      CheckpointCase{"b1_divisor2_once_at_0", 1, 2, "SCtF"}),
    [](const auto& info) { return std::string(info.param.name); });

// A seed whose first pool draw (after b and the divisor) falls below `below`, with divisor 1.
int seedWithFirstDraw(TileAmount amount, int below) {
    for (int s = 0; s < 10000; ++s) {
        Random r;
        r.seed(s);
        r.range(amount.x, amount.y);
        // Divisor 1 puts the first checkpoint position at the tile count itself, so no checkpoint
        // gets in among the pool tiles.
        if (r.range(1, 3) != 1) continue;
        // Pools take up the range 0 to 99 in list order, so with a first pool of weight 50 the
        // draws 0 to 49 pick it.
        if (r.range(0, 100) < below) return s;
    }
    return -1;
}

// Pool A keeps 50 * 0.5 = 25 and sheds 25. B and C stand at 30 to 20, so B takes 15 and reaches
// 45, while C takes 10 and reaches 30. The sum stays 100.
TEST_F(Generator, AUsedPoolShedsWeightToTheOthersInProportion) {
    // Exactly one tile, so the weights checked below have changed only once.
    gm->MinMaxTileAmount = {1, 2};
    gm->Segments = {pool("A", 3, 50.0f, 0.5f), pool("B", 3, 30.0f), pool("C", 3, 20.0f)};
    const int seed = seedWithFirstDraw(gm->MinMaxTileAmount, 50);
    ASSERT_GE(seed, 0);
    gm->GenerateLevel(seed);
    ASSERT_EQ(gm->Segments.size(), 3u);
    // The generator works on `Segments` in place, so the pools read here are what the run left
    // over.
    EXPECT_EQ(gm->Segments[0].Platforms.size(), 2u) << "the placed template leaves its pool";
    EXPECT_FLOAT_EQ(gm->Segments[0].Chance, 25.0f);
    EXPECT_FLOAT_EQ(gm->Segments[1].Chance, 45.0f);
    EXPECT_FLOAT_EQ(gm->Segments[2].Chance, 30.0f);
}

// A's only template is used, so all of its 50 ends up with the others. Split 3 to 2, that adds 30
// to B and 20 to C, giving 60 and 40.
TEST_F(Generator, AnExhaustedPoolLeavesAndItsWeightIsSharedOutToo) {
    gm->MinMaxTileAmount = {1, 2};
    gm->Segments = {pool("A", 1, 50.0f, 0.5f), pool("B", 3, 30.0f), pool("C", 3, 20.0f)};
    const int seed = seedWithFirstDraw(gm->MinMaxTileAmount, 50);
    ASSERT_GE(seed, 0);
    gm->GenerateLevel(seed);
    ASSERT_EQ(gm->Segments.size(), 2u);
    // Index 0 is now pool B, since A's removal moved the others down by one.
    EXPECT_FLOAT_EQ(gm->Segments[0].Chance, 60.0f);
    EXPECT_FLOAT_EQ(gm->Segments[1].Chance, 40.0f);
    // Entry 0 is the safe zone, so the first pool tile is entry 1.
    EXPECT_EQ(names()[1], "A0");
}

// The limit is tested after a tile has been placed, so 0 and -3 still let one through, just like
// 1. Without `hasLimit` the number is ignored and the pool runs until its templates are gone.
TEST_F(Generator, APoolWithALimitLeavesTheDrawAfterItsLastUse) {
    struct Case {
        bool hasLimit;
        int limit, templates, tilesPlaced;
    } cases[] = {{true, 2, 6, 2}, {true, 1, 6, 1}, {true, 0, 6, 1}, {true, -3, 6, 1}, {false, 0, 1, 1}, {false, 0, 6, 6}};
    for (const Case& c : cases) {
        World w(registry());
        GameManager* g = w.createObject("GameManager")->addComponent<GameManager>();
        g->SafeZone = tile("Safe");
        g->FinishLine = tile("Finish");
        g->CheckPoint = tile("CP");
        // Eight positions are more than the six templates, so in each case the pool leaves before
        // the track is full.
        g->MinMaxTileAmount = {8, 9};
        MapSegment s = pool("T", c.templates, 100.0f, 1.0f);  // keeps its whole weight: every draw hits
        s.HasLimit = c.hasLimit;
        s.LimitAmount = c.limit;
        g->Segments = {s};
        LogCapture log;
        g->GenerateLevel(seedFor(g->MinMaxTileAmount, 1));
        int placed = 0;
        // Pool tiles are told by their first letter; none of Safe, CP and Finish starts with T.
        for (auto& h : g->generatedTiles()) placed += h->name()[0] == 'T';
        EXPECT_EQ(placed, c.tilesPlaced) << "limit " << c.hasLimit << "/" << c.limit << ", " << c.templates << " templates";
        EXPECT_TRUE(g->Segments.empty());
        EXPECT_FALSE(log.contains("no chance")) << "an empty pool list leaves positions empty without a word";
    }
}

TEST_F(Generator, DrawsPastEveryWeightLeaveThePositionEmptyAndSayNoChance) {
    // Forty templates in each pool for forty positions: neither pool can run out, so a gap can
    // only come from a draw of 50 or more.
    gm->MinMaxTileAmount = {40, 41};
    // Weights that never change (each pool keeps all of it) and add up to 50 only.
    gm->Segments = {pool("A", 40, 30.0f, 1.0f), pool("B", 40, 20.0f, 1.0f)};
    LogCapture log;
    gm->GenerateLevel(seedFor(gm->MinMaxTileAmount, 1));
    // Takes off the safe zone and the finish line. The seed has divisor 1, so there are no
    // checkpoints to subtract.
    const size_t placed = gm->generatedTiles().size() - 2;
    const size_t missed = log.count("no chance");
    EXPECT_GT(placed, 5u);
    EXPECT_GT(missed, 5u);
    // Each position either gets a tile or logs one miss, so the two counts must add up to the tile
    // count.
    EXPECT_EQ(placed + missed, 40u);
}

TEST_F(Generator, TilesFollowOneAnotherAtEachSnapPoint) {
    // Two positions but a single template: the turn takes the first, its pool is then empty, and
    // the second stays bare. That is why the expected names hold just three tiles.
    gm->MinMaxTileAmount = {2, 3};
    MapSegment s;
    s.Chance = 100.0f;
    s.DecreaseMultiplier = 1.0f;
    s.Platforms = {tile("Turn", 10.0f, true, 90.0f)};
    gm->Segments = {s};
    gm->SafeZone = tile("Safe", 20.0f);
    gm->FinishLine = tile("Finish", 5.0f);
    gm->CheckPoint = tile("CP", 0.0f, false);  // no snap point: would leave it where it was
    // From z -8 the 20 long safe zone puts the turn at 12, and the 10 long turn puts the finish at
    // 22.
    start->transform().setPosition({0.0f, 0.0f, -8.0f});
    gm->GenerateLevel(seedFor(gm->MinMaxTileAmount, 1));
    ASSERT_EQ(names(), (std::vector<std::string>{"Safe", "Turn", "Finish"}));
    auto pos = [&](size_t i) { return gm->generatedTiles()[i]->transform().position(); };
    EXPECT_NEAR(pos(0).z, -8.0f, 1e-4f);
    EXPECT_NEAR(pos(1).z, 12.0f, 1e-4f);
    // The turn's snap point faces +x: the finish starts 10 units ahead of the turn's, heading right.
    EXPECT_NEAR(pos(2).z, 22.0f, 1e-4f);
    EXPECT_NEAR(gm->generatedTiles()[2]->transform().forward().x, 1.0f, 1e-4f);
    // After the track, the snap point is the finish line's: the end handed to the HUD.
    ASSERT_TRUE(gm->CurrentSnapPoint);
    EXPECT_EQ(gm->CurrentSnapPoint->name(), "snap point");
    // The finish is 5 long and faces +x, so its own snap point lies at x 5.
    EXPECT_NEAR(gm->CurrentSnapPoint->transform().position().x, 5.0f, 1e-4f);
}

// The snap point here is a grandchild. A search through all descendants would find it and push the
// next tile 50 ahead.
TEST_F(Generator, OnlyADirectChildIsASnapPoint) {
    class Nested : public Prefab {
    public:
        const std::string& name() const override { return name_; }
        GameObject* build(World& w, Transform* parent) const override {
            GameObject* root = w.createObject(name_, parent);
            GameObject* inner = w.createObject("Inner", &root->transform());
            GameObject* deep = w.createObject("snap point", &inner->transform());
            deep->transform().setLocalPosition({0, 0, 50});
            return root;
        }
        std::string name_ = "Nested";
    };
    gm->MinMaxTileAmount = {2, 3};
    MapSegment s;
    s.Chance = 100.0f;
    s.Platforms = {std::make_shared<Nested>(), tile("After")};
    gm->Segments = {s};
    gm->SafeZone = tile("Safe", 10.0f);
    // The safe zone and "After" are 10 long each and "Nested" adds nothing, so 20 is the farthest
    // any order can reach. Following the deep point would give 60 or more.
    gm->GenerateLevel(seedFor(gm->MinMaxTileAmount, 1));
    // Whichever comes first, nothing is ever placed 50 ahead.
    for (auto& h : gm->generatedTiles()) EXPECT_LE(h->transform().position().z, 20.0f + 1e-4f) << h->name();
}

TEST_F(Generator, OneSeedAlwaysGivesOneTrack) {
    // Builds a new world and new pools for each call, because a run uses up templates and shifts
    // weights; a second run on the same manager would not start from the same data.
    auto build = [&](int seed) {
        World w(registry());
        GameObject* st = w.createObject("TrackStart");
        GameManager* g = w.createObject("GameManager")->addComponent<GameManager>();
        g->SafeZone = tile("Safe");
        g->FinishLine = tile("Finish");
        g->CheckPoint = tile("CP");
        g->CurrentSnapPoint = st;
        g->MinMaxTileAmount = {8, 14};
        g->Segments = {pool("E", 5, 40.0f), pool("C", 5, 30.0f), pool("O", 5, 20.0f), pool("H", 5, 10.0f)};
        g->Segments[2].HasLimit = true;
        g->Segments[2].LimitAmount = 2;
        g->GenerateLevel(seed);
        std::string out;
        for (auto& h : g->generatedTiles()) out += h->name() + " ";
        return out;
    };
    EXPECT_EQ(build(17), build(17));
    // Equal tracks collapse into one entry, so the size counts the different ones. Up to two
    // repeats among ten seeds are let through.
    std::set<std::string> tracks;
    for (int s = 0; s < 10; ++s) tracks.insert(build(s));
    EXPECT_GE(tracks.size(), 8u) << "seeds should give different tracks";
}

TEST_F(Generator, EachPlacedTileDrawsADebugLineToItsPlace) {
    DebugDraw lines;
    // Must be added before the level is generated, or it would miss the lines drawn while tiles
    // are placed.
    world.addSystem(&lines);
    gm->MinMaxTileAmount = {2, 3};
    gm->Segments = {pool("T", 3, 100.0f)};
    gm->GenerateLevel(seedFor(gm->MinMaxTileAmount, 1));
    // `lines` is a local and dies before the fixture's world, so it is taken out again first.
    world.removeSystem(&lines);
    ASSERT_EQ(lines.lines().size(), gm->generatedTiles().size());
    EXPECT_FALSE(lines.lines()[0].depthTest);
    EXPECT_EQ(lines.lines()[0].color, glm::vec4(1, 0, 0, 1));
    EXPECT_NEAR(lines.lines()[1].to.z, 10.0f, 1e-4f);
    // It lasts two seconds of game time.
    lines.animate(world, 0.016f);
    lines.animate(world, 1.9f);
    EXPECT_FALSE(lines.lines().empty());
    lines.animate(world, 0.2f);
    EXPECT_TRUE(lines.lines().empty());
}

// --- validate: the authored generator data ---

struct BadGenerator {
    const char* name;
    const char* field;     // the GameManager field replaced
    const char* value;     // its JSON
    const char* path;      // where the error points, under the component
    const char* message;   // a part of the message
};

class BadGeneratorData : public ::testing::TestWithParam<BadGenerator> {};

// Works on a full copy of the content with one field replaced, so the real data stays untouched
// and the tile references in the scene can still be looked up.
TEST_P(BadGeneratorData, IsReportedWithTheFileAndTheField) {
    const BadGenerator& c = GetParam();
    // The process id and the case name keep test processes running at the same time out of each
    // other's folders.
    const fs::path root = fs::temp_directory_path() / ("sr_gen_" + std::to_string(::getpid()) + "_" + c.name);
    // Clears what an aborted run may have left, since the copy below fails on files that already
    // exist.
    fs::remove_all(root);
    fs::copy(SR_CONTENT_DIR, root, fs::copy_options::recursive);
    const fs::path scene = root / "scenes/generated_level.json";
    nlohmann::json j = nlohmann::json::parse(std::ifstream(scene));
    std::string componentPath;
    for (size_t i = 0; i < j["objects"].size(); ++i)
        if (j["objects"][i]["name"] == "GameManager") {
            // Relies on the manager being the first component of its object; the expected error
            // path is built on the same index.
            j["objects"][i]["components"][0][c.field] = nlohmann::json::parse(c.value);
            componentPath = "/objects/" + std::to_string(i) + "/components/0";
        }
    ASSERT_FALSE(componentPath.empty());
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // content reads it.
    std::ofstream(scene) << j.dump(1);
    TypeRegistry registry;
    app::registerAllTypes(registry);
    Content content(root, registry);
    app::registerAllAssets(content);
    std::vector<LoadError> ignored;
    content.loadIndex(ignored);
    auto errors = content.validateScene("scenes/generated_level.json");
    // Comes before the checks, because a failing `ASSERT` returns at once and would leave the
    // folder behind.
    fs::remove_all(root);
    ASSERT_FALSE(errors.empty());
    bool found = false;
    std::string all;
    for (auto& e : errors) {
        all += e.format() + "\n";
        // File, path and message must match within one error. Further errors are allowed, and all
        // of them are printed if the match fails.
        found = found || (e.file.find("generated_level.json") != std::string::npos &&
                          e.path == componentPath + c.path && e.message.find(c.message) != std::string::npos);
    }
    EXPECT_TRUE(found) << all;
}

// Several cases pass the other rules so that one rule has to catch them. 110 and -10 add up to
// 100, so only the range check objects; 100 and 0 are in range and add up too, so only the rule
// about a lone full weight does. [6, 6] is refused because the upper end is exclusive and leaves
// no count to draw.
INSTANTIATE_TEST_SUITE_P(
    LevelGenerator, BadGeneratorData,
    ::testing::Values(
        BadGenerator{"weights_add_to_90", "Segments",
                     R"([{"Platforms": ["tiles/easy_gem_lane"], "Chance": 60}, {"Platforms": ["tiles/wall_full"], "Chance": 30}])",
                     "/Segments", "add up to 90, not 100"},
        BadGenerator{"one_at_100_beside_another", "Segments",
                     R"([{"Platforms": ["tiles/easy_gem_lane"], "Chance": 100}, {"Platforms": ["tiles/wall_full"], "Chance": 0}])",
                     "/Segments/0/Chance", "may not have 100"},
        BadGenerator{"empty_pool", "Segments",
                     R"([{"Platforms": [], "Chance": 50}, {"Platforms": ["tiles/wall_full"], "Chance": 50}])",
                     "/Segments/0", "at least one tile template"},
        BadGenerator{"unknown_tile", "Segments", R"([{"Platforms": ["tiles/nope"], "Chance": 100}])",
                     "/Segments/0/Platforms", "unknown template"},
        BadGenerator{"weight_below_zero", "Segments",
                     R"([{"Platforms": ["tiles/easy_gem_lane"], "Chance": 110}, {"Platforms": ["tiles/wall_full"], "Chance": -10}])",
                     "/Segments/1/Chance", "from 0 to 100"},
        BadGenerator{"unknown_pool_key", "Segments", R"([{"Platforms": ["tiles/easy_gem_lane"], "Chance": 100, "Chanse": 1}])",
                     "/Segments/0/Chanse", "unknown key"},
        BadGenerator{"x_below_2", "MinMaxTileAmount", "[1, 5]", "/MinMaxTileAmount", "at least 2"},
        BadGenerator{"y_not_above_x", "MinMaxTileAmount", "[6, 6]", "/MinMaxTileAmount", "must be above x"},
        BadGenerator{"not_a_pair", "MinMaxTileAmount", "[6]", "/MinMaxTileAmount", "expected [x, y]"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sr
