// The physics settings in layers.json, and physics components authored in scene files.

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/data/content.h"
#include "tests/physics/physics_scene.h"

namespace sr::test {
namespace {

using nlohmann::json;

// Feeds layer settings to the physics world as JSON, built in memory or read from fixture files,
// then checks what it reports and how dropped or carried cubes move. The in-memory cases go
// through layersWith, which puts these names beside the settings under test. Rules refer to layers
// by name while the boxes use the k constants, so the two must agree: a name's place in this array
// is its layer number, with Ground at 8 and Cube at 10.
const json kLayerNames = json::array({"Default", "", "", "", "", "", "", "", "Ground", "Player", "Cube", "Obstacle",
                                      "Pickup", "", "", "Trigger"});

// Keys in extra are copied over the base object, so an empty object leaves just the layer names,
// and a "layers" key in extra would replace them.
json layersWith(json extra) {
    json j = {{"layers", kLayerNames}};
    for (auto it = extra.begin(); it != extra.end(); ++it) j[it.key()] = it.value();
    return j;
}

// The two flags are what the falling cubes should show, not values read back from the matrix, so a
// case fails if the settings load but the simulation doesn't obey them.
struct MatrixCase {
    const char* name;
    const char* settings;  // beside "layers"
    bool cubeMeetsGround;
    bool cubeMeetsObstacle;
    // Tests list by this name, not by a dump of the case's bytes.
    friend void PrintTo(const MatrixCase& c, std::ostream* os) { *os << c.name; }
};

// Each case gets a fresh fixture, so ignored pairs from one case can't leak into the next.
class CollisionMatrix : public PhysicsScene, public ::testing::WithParamInterface<MatrixCase> {};

// A cube dropped onto the ground beside a block: whether it lands, and whether it stops on the block.
TEST_P(CollisionMatrix, LayersListedAsIgnoredPassThroughEachOther) {
    const MatrixCase& k = GetParam();
    ASSERT_TRUE(physics.configure(layersWith(json::parse(k.settings))));
    box("Ground", glm::vec3(0, -0.5f, 0), glm::vec3(20, 1, 20), kGround);
    box("Block", glm::vec3(5, 0.5f, 0), glm::vec3(1), kObstacle);
    GameObject* a = box("A", glm::vec3(0, 2, 0), glm::vec3(1), kCube);
    GameObject* b = box("B", glm::vec3(5, 3, 0), glm::vec3(1), kCube);
    body(a, false);
    body(b, false);
    // 60 frames of 0.02 s are 1.2 s, in which a free fall covers about 7 units. A starts at 2, so
    // it either rests at 0.5 or is well below zero.
    frames(60);
    EXPECT_EQ(a->transform().position().y > 0.0f, k.cubeMeetsGround);
    // B rests at 1.5 on top of the block, at 0.5 if it passes through the block to the ground, and
    // below zero if it passes through both. The limit of 1 separates the first from the others.
    EXPECT_EQ(b->transform().position().y > 1.0f, k.cubeMeetsObstacle);
}

// A pair works in either order, and a layer left out of a collidesOnlyWith list is passed through
// even though it has no list of its own. In the last case ignoreCollisions takes Ground back out
// of what collidesOnlyWith allowed.
INSTANTIATE_TEST_SUITE_P(
    Files, CollisionMatrix,
    ::testing::Values(MatrixCase{"everythingCollides", "{}", true, true},
                      MatrixCase{"pairIgnored", R"({"ignoreCollisions": [["Cube", "Ground"]]})", false, true},
                      MatrixCase{"pairIgnoredTheOtherWayRound", R"({"ignoreCollisions": [["Obstacle", "Cube"]]})", true,
                                 false},
                      MatrixCase{"wildcard", R"({"ignoreCollisions": [["Cube", "*"]]})", false, false},
                      MatrixCase{"collidesOnlyWith", R"({"collidesOnlyWith": {"Cube": ["Obstacle"]}})", false, true},
                      MatrixCase{"onlyWithThenIgnored",
                                 R"({"collidesOnlyWith": {"Cube": ["Obstacle", "Ground"]},
                                     "ignoreCollisions": [["Cube", "Ground"]]})",
                                 false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsScene, GravityComesFromTheLayersFile) {
    ASSERT_TRUE(physics.configure(layersWith(json::parse(R"({"gravity": [0, -2, 0]})"))));
    GameObject* a = box("A", glm::vec3(0, 10, 0), glm::vec3(1), kCube);
    body(a, false);
    // Nothing lies below the cube, so the fall is free. Gravity of -9.81 would take it down nearly
    // 5 units, far outside the tolerance.
    frames(50);  // 1 s at 2 units/s²: about 1 unit down
    EXPECT_NEAR(a->transform().position().y, 9.0f, 0.05f);
}

struct BadCase {
    const char* name;
    const char* settings;
    // A JSON pointer to the offending value, compared exactly, while the message is matched by
    // substring.
    const char* path;
    const char* message;  // part of it
    // Tests list by this name, not by a dump of the case's bytes.
    friend void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }
};

class BadSettings : public PhysicsScene, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadSettings, NameTheFileThePathAndWhatWasExpectedAndChangeNothing) {
    const BadCase& k = GetParam();
    LogCapture log;
    std::vector<LoadError> errors;
    // The last argument is a label copied into the error; the settings themselves come from
    // memory.
    EXPECT_FALSE(physics.configure(layersWith(json::parse(k.settings)), &errors, "content/layers.json"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].file, "content/layers.json");
    EXPECT_EQ(errors[0].path, k.path);
    EXPECT_NE(errors[0].message.find(k.message), std::string::npos) << errors[0].message;
    // The static check needs no physics world and must find the same single error.
    EXPECT_EQ(PhysicsWorld::checkSettings(layersWith(json::parse(k.settings))).size(), 1u);
    // A refused file leaves the defaults in force: the pair still collides and gravity is
    // unchanged.
    EXPECT_TRUE(physics.layersCollide(kCube, kGround));
    EXPECT_EQ(physics.gravity(), glm::vec3(0, -9.81f, 0));
}

// Indices in a path count from 0, so /ignoreCollisions/0/1 is the second name of the first pair.
// The number 8 is refused although it is Ground's place in the list, because layers are given by
// name.
INSTANTIATE_TEST_SUITE_P(
    Files, BadSettings,
    ::testing::Values(
        BadCase{"misspeltLayer", R"({"ignoreCollisions": [["Cube", "Grund"]]})", "/ignoreCollisions/0/1",
                "unknown layer 'Grund'"},
        BadCase{"notAPair", R"({"ignoreCollisions": [["Cube"]], "gravity": [0, -9.81, 0]})", "/ignoreCollisions/0",
                "pair of layer names"},
        BadCase{"notAList", R"({"ignoreCollisions": {"Cube": "Ground"}})", "/ignoreCollisions", "list of layer pairs"},
        BadCase{"numberForALayer", R"({"ignoreCollisions": [["Cube", 8]]})", "/ignoreCollisions/0/1",
                "expected a layer name"},
        BadCase{"shortGravity", R"({"gravity": [0, -9.81]})", "/gravity", "vec3"},
        BadCase{"onlyWithUnknownKey", R"({"collidesOnlyWith": {"Cubes": ["Ground"]}})", "/collidesOnlyWith/Cubes",
                "unknown layer 'Cubes'"},
        BadCase{"onlyWithUnknownValue", R"({"collidesOnlyWith": {"Cube": ["Ground", "Sky"]}})",
                "/collidesOnlyWith/Cube/1", "unknown layer 'Sky'"}),
    [](const auto& info) { return std::string(info.param.name); });

// The stack set-up written as data: fields and constraint names load, and it behaves.
TEST_F(PhysicsScene, AStackSceneWrittenAsDataLoadsAndTheCarriedCubesRideTheHolder) {
    Content content(SR_PHYSICS_FIXTURES "/content", registry);
    std::vector<LoadError> errors;
    ASSERT_TRUE(content.loadIndex(errors));
    world.setLayerNames(content.layers());
    // Layer names and collision rules are in place before the scene's objects are built.
    ASSERT_TRUE(physics.configure(content.layerFile(), &errors));
    world.beginCreation();
    const bool built = content.buildScene(world, "scenes/stack.json", errors);
    // Creation is closed before the result is asserted, so a failed build doesn't leave it open.
    world.endCreation();
    ASSERT_TRUE(built) << (errors.empty() ? "" : errors[0].format());

    GameObject* cube1 = world.find("Holder/Cube1");
    ASSERT_NE(cube1, nullptr);
    auto* rb = cube1->getComponent<RigidBody>();
    // The names listed in the scene file are combined into one bit mask.
    EXPECT_EQ(rb->constraints(), uint32_t(RigidbodyConstraints::FreezeRotation | RigidbodyConstraints::FreezePositionX |
                                          RigidbodyConstraints::FreezePositionZ));
    EXPECT_TRUE(world.find("Holder")->getComponent<RigidBody>()->isKinematic());
    frames(40);  // 0.8 s: 4 units on, short of the wall at 5
    // Z is frozen on this cube, yet it travels: the local position stays at 0 while the world
    // position reaches 4, so the freeze holds it relative to its holder.
    EXPECT_NEAR(cube1->transform().localPosition().z, 0.0f, 1e-4f);
    EXPECT_NEAR(cube1->transform().position().z, 4.0f, 1e-3f);
    EXPECT_NEAR(cube1->transform().position().y, 1.5f, 0.02f);
    // The gate lets only the player's layer in: the holder passed it, the cubes did not count.
    EXPECT_FALSE(physics.layersCollide(kCube, kTrigger));
    EXPECT_TRUE(physics.layersCollide(kPlayer, kTrigger));
}

TEST_F(PhysicsScene, AnUnknownConstraintNameInAFileIsALoadErrorAtItsPath) {
    Content content(SR_PHYSICS_FIXTURES "/content", registry);
    std::vector<LoadError> errors;
    ASSERT_TRUE(content.loadIndex(errors));
    json entry = json::parse(R"({"name": "Odd", "components": [{"type": "RigidBody", "constraints": ["FreezeSideways"]}]})");
    // Errors from building the object collect in this context, not in the vector used for loading
    // the index.
    LoadContext ctx(&content, &world);
    ctx.setFile("scene.json");
    world.beginCreation();
    content.buildObject(world, entry, nullptr, ctx, true);
    world.endCreation();
    // Stops here if nothing was reported, since the next lines read the first error.
    ASSERT_FALSE(ctx.errors().empty());
    EXPECT_NE(ctx.errors()[0].path.find("constraints"), std::string::npos) << ctx.errors()[0].format();
    EXPECT_NE(ctx.errors()[0].message.find("FreezeSideways"), std::string::npos) << ctx.errors()[0].message;
}

}  // namespace
}  // namespace sr::test
