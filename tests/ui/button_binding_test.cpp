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

// The target of the bindings. Its total shows which operation ran and how often: Ping adds 1, Add
// adds its argument, and 0 means that no call arrived.
class Counter : public Component {
public:
    int total = 0;
    void Ping() { ++total; }
    void Add(int n) { total += n; }
    unsigned frameCallbacks() const override { return 0; }
};

// The strings are what scene data uses: "Counter" as a component type, "Ping" and "Add" as the op
// of a binding. Ping takes no argument and Add takes one integer, which is what the argument cases
// are checked against.
void registerCounter(TypeRegistry& r) {
    TypeBuilder<Counter>(r, "Counter").op("Ping", &Counter::Ping).op("Add", &Counter::Add);
}

// One onClick entry with both of its outcomes: what loading says about it, and what a click does
// afterwards. The refused cases are clicked as well.
struct BindingCase {
    const char* name;
    const char* binding;  // the onClick entry
    const char* error;    // a fragment of the expected load error; null: loads clean
    int afterClick;       // Counter.total after one click
    // Tests list by this name, not by a dump of the case's bytes.
    friend void PrintTo(const BindingCase& c, std::ostream* os) { *os << c.name; }
};

// An argument has to suit the operation's integer parameter. The boolean true is accepted and
// arrives as 1, so the total is 1, while 2.5 is refused rather than rounded. The refused entries
// all expect a total of 0, so a bad binding must not run in part.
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
    // Found by name over all components, "Click" of the button's own object is the button itself:
    // pressing it would press it again until the stack runs out.
    {"the_buttons_own_click", R"({"target": "/Canvas/Play", "op": "Click"})",
     "is only its own Button's: a binding cannot call the Button it belongs to", 0},
};

class ButtonBinding : public ::testing::TestWithParam<BindingCase> {};

// Writes a small scene around the case's binding, loads it through Content, compares the load
// errors, then clicks the button and reads the counter. The binding takes the same route as one in
// a scene file.
TEST_P(ButtonBinding, IsCheckedAgainstTheTargetsOperationsAtLoad) {
    const BindingCase& c = GetParam();
    // The process id and the case name keep test processes and cases that run side by side out of
    // each other's directory.
    auto dir = std::filesystem::temp_directory_path() / ("sr_ui_binding_" + std::to_string(::getpid()) + c.name);
    std::filesystem::create_directories(dir);
    // The order of objects and components here fixes the error path expected below: Canvas is
    // object 1, Play is its child 0, and Button is component 2 after RectTransform and Image.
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
    // Removed before the assertions, since a failed ASSERT leaves the function at once and would
    // leave the directory behind.
    std::filesystem::remove_all(dir);

    if (c.error) {
        // Exactly one error: a single bad entry must not set off further messages. The lines below
        // index errors[0], so this one has to be an ASSERT.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].message.find(c.error), std::string::npos) << errors[0].format();
        EXPECT_EQ(errors[0].path, "/objects/1/children/0/components/2/onClick") << errors[0].format();
        EXPECT_NE(errors[0].file.find("scene.json"), std::string::npos);
    } else {
        // The message after << is evaluated only when the check fails, so errors[0] is not touched
        // while the list is empty.
        EXPECT_TRUE(errors.empty()) << errors[0].format();
    }
    // The button is expected to exist even after a refused binding, as the error concerns the
    // entry and not the component.
    auto* button = ui.world->find("Canvas/Play")->getComponent<Button>();
    LogCapture log;
    button->click();
    EXPECT_EQ(ui.world->find("Target")->getComponent<Counter>()->total, c.afterClick);
}

INSTANTIATE_TEST_SUITE_P(Bindings, ButtonBinding, ::testing::ValuesIn(kBindingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A lid that opens when clicked, on the same object as the button that opens it.
class Lid : public Component {
public:
    int opened = 0;
    // Shares its operation name with Button, so "Click" on an object holding both is ambiguous by
    // name alone.
    void Click() { ++opened; }
    unsigned frameCallbacks() const override { return 0; }
};

void registerLid(TypeRegistry& r) {
    registerCounter(r);
    TypeBuilder<Lid>(r, "Lid").op("Click", &Lid::Click);
}

// Follows one self-named binding through three states: resolved at load, pointed at the button by
// code, and left with no other component to call.
TEST(ButtonSelfCall, AButtonBoundToClickOfItsOwnObjectCallsTheOtherComponentOnce) {
    auto dir = std::filesystem::temp_directory_path() / ("sr_ui_self_call_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The button comes first, so a lookup by name over the object's components finds it first.
    std::ofstream(dir / "scene.json") << R"({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Box", "components": [{"type": "RectTransform", "sizeDelta": [200, 100]}, {"type": "Image"},
                                        {"type": "Button", "onClick": [{"target": "/Canvas/Box", "op": "Click"}]},
                                        {"type": "Lid"}]}]}]})";
    UiWorld ui(registerLid);
    Content content(dir, ui.registry);
    registerRenderAssets(content);
    registerAnimAssets(content);
    registerAudioAssets(content);
    std::vector<LoadError> errors;
    ui.world->beginCreation();
    content.buildScene(*ui.world, (dir / "scene.json").string(), errors);
    ui.world->endCreation();
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(errors.empty()) << errors[0].format();

    GameObject* box = ui.world->find("Canvas/Box");
    box->getComponent<Button>()->click();
    // One click opens the lid once, so loading passed over the button, although it comes first,
    // and chose the lid.
    EXPECT_EQ(box->getComponent<Lid>()->opened, 1);

    // A binding made in code that names the button itself is passed over at the call too.
    Button* b = box->getComponent<Button>();
    // Only the receiver is replaced. The entry still names Box and "Click", which is enough to
    // find the lid again, and its count goes from 1 to 2.
    b->onClick[0].receiver = Handle<Component>(b);
    b->click();
    EXPECT_EQ(box->getComponent<Lid>()->opened, 2);

    // With the lid gone, nothing but the button has "Click": the call is refused, not recursed.
    ui.world->destroy(box->getComponent<Lid>());
    // A frame runs after the destroy request so that the lid is gone before the next click. From
    // here on its pointer must not be used, which is why the last check reads the log.
    ui.world->frame(0.016f);
    LogCapture log;
    b->click();
    EXPECT_TRUE(log.contains("would call itself")) << "the refusal is logged";
}

TEST(ButtonSelfCall, TwoButtonsPressingEachOtherStopAfterOneRound) {
    UiWorld ui(registerCounter);
    ui.makeCanvas({1080, 1920});
    GameObject* a = ui.image("A", ui.canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100}, {0, 0});
    GameObject* b = ui.image("B", ui.canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100}, {0, 200});
    GameObject* target = ui.world->createObject("Target");
    auto* counter = target->addComponent<Counter>();
    auto* ba = a->addComponent<Button>();
    auto* bb = b->addComponent<Button>();
    // Builds a call with its receiver already filled in, so these bindings do not pass through the
    // check made when a scene loads.
    auto call = [](GameObject* t, Component* c, const char* op) {
        UiCall u;
        u.target = Handle<GameObject>(t);
        u.op = op;
        u.receiver = Handle<Component>(c);
        return u;
    };
    // Both buttons must exist by now, as each list holds a handle to the other one. Ping stands
    // first so that a press is counted before it passes on to the other button.
    ba->onClick = {call(target, counter, "Ping"), call(b, bb, "Click")};
    bb->onClick = {call(target, counter, "Ping"), call(a, ba, "Click")};
    LogCapture log;
    ba->click();
    // Pressing A adds 1 and presses B, B adds 1 and presses A, and that inner press is refused
    // before its Ping, so the total is 2.
    EXPECT_EQ(counter->total, 2) << "A, then B, then A again refused";
    EXPECT_EQ(log.count("pressed again by its own click"), 1u);
    // The refusal lasts only as long as the outer click. A second press makes the same round and
    // brings the total from 2 to 4.
    ba->click();
    EXPECT_EQ(counter->total, 4) << "the guard lets the next press through";
}

}  // namespace
}  // namespace sr::test
