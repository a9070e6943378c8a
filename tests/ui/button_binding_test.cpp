// Buttons bound to operations in data: the binding is checked when the scene loads.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/anim/anim_types.h"
#include "engine/audio/audio_types.h"
#include "engine/core/log.h"
#include "engine/data/content.h"
#include "engine/render/render_types.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_types.h"
#include "tests/ui/ui_fixture.h"

namespace sr::test {
namespace {

class Counter : public Component {
public:
    int total = 0;
    void Ping() { ++total; }
    void Add(int n) { total += n; }
    unsigned frameCallbacks() const override { return 0; }
};

void registerCounter(TypeRegistry& r) {
    TypeBuilder<Counter>(r, "Counter").op("Ping", &Counter::Ping).op("Add", &Counter::Add);
}

struct BindingCase {
    const char* name;
    const char* binding;  // the onClick entry
    const char* error;    // a fragment of the expected load error; null: loads clean
    int afterClick;       // Counter.total after one click
    // Tests list by this name, not by a dump of the case's bytes.
    friend void PrintTo(const BindingCase& c, std::ostream* os) { *os << c.name; }
};

const BindingCase kBindingCases[] = {
    {"known_operation", R"({"target": "/Target", "op": "Ping"})", nullptr, 1},
    {"known_operation_with_argument", R"({"target": "/Target", "op": "Add", "arg": 5})", nullptr, 5},
    {"unknown_operation", R"({"target": "/Target", "op": "Pong"})", "unknown operation 'Pong' on 'Target'", 0},
    {"argument_to_an_operation_without_one", R"({"target": "/Target", "op": "Ping", "arg": 2})", "takes no argument", 0},
    {"target_without_components_that_have_it", R"({"target": "/Canvas", "op": "Ping"})", "unknown operation 'Ping' on 'Canvas'", 0},
    {"missing_target_object", R"({"target": "/Nobody", "op": "Ping"})", "leads to no object", 0},
    {"missing_op", R"({"target": "/Target"})", "needs \"op\"", 0},
    {"text_argument_to_an_integer_operation", R"({"target": "/Target", "op": "Add", "arg": "five"})",
     "operation 'Add' takes an integer, got the string \"five\"", 0},
    {"fraction_to_an_integer_operation", R"({"target": "/Target", "op": "Add", "arg": 2.5})",
     "operation 'Add' takes an integer", 0},
    {"boolean_to_an_integer_operation", R"({"target": "/Target", "op": "Add", "arg": true})", nullptr, 1},
};

class ButtonBinding : public ::testing::TestWithParam<BindingCase> {};

TEST_P(ButtonBinding, IsCheckedAgainstTheTargetsOperationsAtLoad) {
    const BindingCase& c = GetParam();
    auto dir = std::filesystem::temp_directory_path() / ("sr_ui_binding_" + std::to_string(::getpid()) + c.name);
    std::filesystem::create_directories(dir);
    std::string scene = std::string(R"({"objects": [
      {"name": "Target", "components": [{"type": "Counter"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Play", "components": [{"type": "RectTransform", "sizeDelta": [200, 100]}, {"type": "Image"},
                                         {"type": "Button", "onClick": [)") + c.binding + "]}]}]}]}";
    std::ofstream(dir / "scene.json") << scene;

    UiWorld ui(registerCounter);
    Content content(dir, ui.registry);
    registerRenderAssets(content);
    registerAnimAssets(content);
    registerAudioAssets(content);
    std::vector<LoadError> errors;
    ui.world->beginCreation();
    content.buildScene(*ui.world, (dir / "scene.json").string(), errors);
    ui.world->endCreation();
    std::filesystem::remove_all(dir);

    if (c.error) {
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].message.find(c.error), std::string::npos) << errors[0].format();
        EXPECT_EQ(errors[0].path, "/objects/1/children/0/components/2/onClick") << errors[0].format();
        EXPECT_NE(errors[0].file.find("scene.json"), std::string::npos);
    } else {
        EXPECT_TRUE(errors.empty()) << errors[0].format();
    }
    auto* button = ui.world->find("Canvas/Play")->getComponent<Button>();
    LogCapture log;
    button->click();
    EXPECT_EQ(ui.world->find("Target")->getComponent<Counter>()->total, c.afterClick);
}

INSTANTIATE_TEST_SUITE_P(Bindings, ButtonBinding, ::testing::ValuesIn(kBindingCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sr::test
