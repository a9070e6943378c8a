// Scenes and templates from JSON: how objects are built, how references resolve, and what a
// level designer is told when a file is wrong.

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/data/content.h"
#include "recorder.h"

namespace sr::test {
namespace {

namespace fs = std::filesystem;

// Writes small content folders to disk, loads them through Content into a World and checks the
// objects or the errors that come out. Linker gives the loader the kinds of field these tests
// need: a number, references to an object and to a component, a template, a list and a layer mask.
// registry() describes it by name and is handed to both Content and World. Fixture supplies the
// folder, and BadScenes runs one faulty scene per case over it. Scenes are built between
// beginCreation and endCreation.
class Linker : public Component {
public:
    float speed = 1.5f;
    Handle<GameObject> target;
    Handle<Recorder> recorder;
    PrefabRef spawn;
    std::vector<int> steps;
    LayerMask mask;
};

// Built by the first call and kept until the program ends, so each Content and World here is given
// the same registry. The strings passed to field() are the keys the JSON uses.
const TypeRegistry& registry() {
    static TypeRegistry r = [] {
        TypeRegistry reg;
        registerRecorders(reg);
        TypeBuilder<Linker>(reg, "Linker")
            .field("speed", &Linker::speed)
            .field("target", &Linker::target)
            .field("recorder", &Linker::recorder)
            .field("spawn", &Linker::spawn)
            .field("steps", &Linker::steps)
            .field("mask", &Linker::mask);
        return reg;
    }();
    return r;
}

// A content folder written file by file in a temporary directory.
class Fixture : public ::testing::Test {
protected:
    // Runs anew for each test. The name of a parameterised test holds a slash before the case's
    // name, so root can lie two levels down, which create_directories allows. In layers.json
    // Ground comes after Default and seven empty names, so its index is 8, the number the tests
    // below compare with.
    Fixture() {
        root = fs::temp_directory_path() / ("sr_content_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "templates");
        fs::create_directories(root / "scenes");
        write("layers.json", R"({"layers": ["Default", "", "", "", "", "", "", "", "Ground"]})");
        write("scenes.json", R"({"scenes": ["scenes/main.json"]})");
    }
    ~Fixture() override { fs::remove_all(root); }
    void write(const std::string& rel, const std::string& text) {
        fs::create_directories((root / rel).parent_path());
        std::ofstream(root / rel) << text;
    }
    fs::path root;
};

TEST_F(Fixture, ASceneBuildsTemplatesWithOverridesAndResolvesReferences) {
    write("templates/cube.json", R"({
        "name": "Cube", "tag": "Collectible", "layer": "Ground",
        "components": [{"type": "Linker", "speed": 2, "target": "Body"}],
        "children": [{"name": "Body", "position": [0, 0.5, 0], "components": [{"type": "Recorder"}]}]
    })");
    // A adds to the template's Linker and leaves out speed and target, so those two must come from
    // the template. B has no template and reaches into A by a path from the scene's root.
    write("scenes/main.json", R"({"objects": [
        {"template": "cube", "name": "A", "position": [1, 0, 0],
         "components": [{"type": "Linker", "recorder": "Body", "steps": [1, 2, 3], "mask": ["Ground"], "spawn": "cube"}]},
        {"name": "B", "components": [{"type": "Linker", "target": "/A/Body"}]}
    ]})");
    Content content(root, registry());
    std::vector<LoadError> errors;
    ASSERT_TRUE(content.loadIndex(errors));
    World world(registry());
    world.beginCreation();
    bool ok = content.buildScene(world, "scenes/main.json", errors);
    world.endCreation();
    for (auto& e : errors) ADD_FAILURE() << e.format();
    ASSERT_TRUE(ok);

    GameObject* a = world.find("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->tag(), "Collectible");
    EXPECT_EQ(a->layer(), 8);
    auto* la = a->getComponent<Linker>();
    EXPECT_FLOAT_EQ(la->speed, 2.0f) << "template value kept where the scene does not override it";
    EXPECT_EQ(la->target.get(), world.find("A/Body"));
    ASSERT_TRUE(la->recorder);
    EXPECT_EQ(&la->recorder->gameObject(), world.find("A/Body"));
    EXPECT_EQ(la->steps, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(la->mask.contains(8));
    ASSERT_TRUE(la->spawn);
    EXPECT_EQ(a->getComponents<Linker>().size(), 1u) << "a scene entry of the same type merges";

    auto* lb = world.find("B")->getComponent<Linker>();
    EXPECT_FLOAT_EQ(lb->speed, 1.5f) << "defaults for fields the file leaves out";
    EXPECT_EQ(lb->target.get(), world.find("A/Body"));

    // Each instantiation builds afresh from the template's data.
    GameObject* c1 = world.instantiate(*la->spawn);
    GameObject* c2 = world.instantiate(*la->spawn);
    ASSERT_TRUE(c1 && c2);
    EXPECT_NE(c1, c2);
    // Looked up under c1 itself: a reference resolved once and shared would lead to the Body of A
    // or of another copy.
    EXPECT_EQ(c1->getComponent<Linker>()->target.get(), &c1->transform().find("Body")->gameObject());
}

// expectedPath must equal an error's path exactly, while expectedMessage need only occur in its
// message. The name becomes part of the test's name, so it must be unique and hold just letters,
// digits and underscores.
struct BadCase {
    const char* name;
    const char* scene;
    const char* expectedPath;
    const char* expectedMessage;
    // Tests list by this name, not by a dump of the case's bytes.
    friend void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }
};

class BadScenes : public Fixture, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadScenes, AreReportedWithFileJsonPathAndWhatWasExpected) {
    const BadCase& c = GetParam();
    write("templates/cube.json", R"({"name": "Cube", "components": [{"type": "Linker"}]})");
    write("scenes/main.json", c.scene);
    Content content(root, registry());
    auto errors = content.validateAll();
    ASSERT_FALSE(errors.empty());
    bool found = false;
    // Path and message must match in the same error. Other errors may come with it, and all are
    // listed if none fits.
    for (auto& e : errors)
        if (e.path == c.expectedPath && e.message.find(c.expectedMessage) != std::string::npos) {
            found = true;
            EXPECT_NE(e.file.find("main.json"), std::string::npos) << e.format();
        }
    std::string all;
    for (auto& e : errors) all += e.format() + "\n";
    EXPECT_TRUE(found) << "got:\n" << all;
}

INSTANTIATE_TEST_SUITE_P(
    Content, BadScenes,
    ::testing::Values(
        BadCase{"misspelled_field", R"({"objects": [{"components": [{"type": "Linker", "sped": 3}]}]})",
                "/objects/0/components/0/sped", "unknown field 'sped' of Linker"},
        BadCase{"wrong_type", R"({"objects": [{"components": [{"type": "Linker", "speed": "fast"}]}]})",
                "/objects/0/components/0/speed", "expected a number, got a string"},
        BadCase{"unknown_type", R"({"objects": [{"components": [{"type": "Linkr"}]}]})",
                "/objects/0/components/0", "unknown component type 'Linkr'"},
        BadCase{"unknown_template", R"({"objects": [{"template": "cub"}]})", "/objects/0/template",
                "unknown template 'cub'"},
        BadCase{"dangling_reference", R"({"objects": [{"components": [{"type": "Linker", "target": "Nope"}]}]})",
                "/objects/0/components/0/target", "reference 'Nope' leads to no object"},
        BadCase{"missing_component", R"({"objects": [{"name": "X", "components": [{"type": "Linker", "recorder": "."}]}]})",
                "/objects/0/components/0/recorder", "has no Recorder"},
        BadCase{"unknown_layer", R"({"objects": [{"layer": "Lava"}]})", "/objects/0/layer", "unknown layer 'Lava'"},
        BadCase{"unknown_entry_key", R"({"objects": [{"postion": [0, 0, 0]}]})", "/objects/0/postion",
                "unknown key 'postion'"},
        BadCase{"bad_vector", R"({"objects": [{"position": [0, 0]}]})", "/objects/0/position", "array of 3 numbers"},
        BadCase{"bad_override_path", R"({"objects": [{"template": "cube", "override": {"Arm": {"tag": "X"}}}]})",
                "/objects/0/override/Arm", "no child 'Arm'"},
        BadCase{"syntax_error", "{\"objects\": [\n  {\"name\": \"A\",}\n]}", "", "invalid JSON at line 2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Fixture, ValidationReportsEveryErrorAndWakesNothing) {
    write("scenes/main.json", R"({"objects": [
        {"components": [{"type": "Recorder", "lable": "x"}]},
        {"components": [{"type": "Linker", "speed": true}]}
    ]})");
    write("templates/broken.json", R"({"components": [{"type": "Nothing"}]})");
    Content content(root, registry());
    auto errors = content.validateAll();
    // One for 'lable', one for the boolean speed and one for broken.json, which no scene uses:
    // templates are checked on their own account too.
    EXPECT_EQ(errors.size(), 3u);
    // Building for validation must not run behaviours: a Recorder without a journal would
    // still be harmless, but awake must not be reached at all.
    Journal journal;
    // Declared after journal and so destroyed before it, which keeps the recorders' pointers to it
    // valid for as long as the world lives.
    World world(registry());
    world.beginCreation();
    std::vector<LoadError> e2;
    content.buildScene(world, "scenes/main.json", e2);
    // The journal is attached and the roots are destroyed before endCreation, so a line found
    // afterwards would mean that a behaviour ran although its object had been destroyed.
    for (auto* r : world.findObjectsOfType<Recorder>()) r->journal = &journal;
    for (GameObject* r : world.roots()) world.destroy(r);
    world.endCreation();
    EXPECT_TRUE(journal.lines.empty());
}

}  // namespace
}  // namespace sr::test
