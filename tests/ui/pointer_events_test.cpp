// The order in which pointer events reach UI elements as the pointer moves, presses and leaves.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "tests/ui/ui_fixture.h"

namespace sr::test {
namespace {

// Shared by the recorder and the guide, which write through it without a null check. A test must
// point it at its own vector before the first frame that can deliver an event, and set it back to
// null before that vector goes out of scope.
std::vector<std::string>* gLog = nullptr;

// Records every pointer event it is sent, as "<kind> <object>".
class PointerRecorder : public Component, public PointerHandler {
public:
    // The kinds this recorder asks for. Drag is left out, so moves while pressed add nothing to
    // the expected lists.
    unsigned mask = PointerEventKind::Enter | PointerEventKind::Exit | PointerEventKind::Down | PointerEventKind::Up |
                    PointerEventKind::Click;
    unsigned pointerEvents() const override { return mask; }
    void onPointerEvent(const PointerEvent& e) override {
        // Indexed by bit position, so the names must stay in the order of the PointerEventKind
        // bits. The loop below shifts until it meets the event's bit: a kind with the value 4
        // stops at i = 2 and reads "down". It relies on an event carrying exactly one kind.
        static const char* names[] = {"enter", "exit", "down", "up", "click", "drag"};
        int i = 0;
        while ((1u << i) != unsigned(e.kind)) ++i;
        gLog->push_back(std::string(names[i]) + " " + gameObject().name());
    }
    unsigned frameCallbacks() const override { return 0; }
};

// The touch pad guide's handlers, bound through an EventTrigger.
class PadGuide : public Component {
public:
    // Logs the name the operation is registered under, not the method's own, so the log reads like
    // the bindings.
    void MouseDown() { gLog->push_back("Mouse_Down"); }
    void MouseHold() { gLog->push_back("Mouse_Hold"); }
    void MouseUp() { gLog->push_back("Mouse_Up"); }
    unsigned frameCallbacks() const override { return 0; }
};

void registerRecorder(TypeRegistry& r) {
    TypeBuilder<PointerRecorder>(r, "PointerRecorder");
    TypeBuilder<PadGuide>(r, "PadGuide")
        .op("Mouse_Down", &PadGuide::MouseDown)
        .op("Mouse_Hold", &PadGuide::MouseHold)
        .op("Mouse_Up", &PadGuide::MouseUp);
}

// One pointer action followed by one frame. The expected list is compared whole, so an extra event
// fails as surely as a missing one.
struct Step {
    enum Kind { Move, Down, Up } kind;
    glm::vec2 at;
    std::vector<std::string> expected;  // events delivered in this frame, in order
};

struct EventCase {
    const char* name;
    std::vector<Step> steps;
    // Tests list by this name, not by a dump of the case's bytes.
    friend void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }
};

// Two 200x200 buttons side by side, A at x 100..300 and B at x 400..600, both at y 100..300;
// "Label", a child of A with its own image but no handler, sits over A's centre.
const glm::vec2 kOverA{150, 150}, kOverLabel{200, 200}, kOverB{500, 200}, kNowhere{800, 800};

// A release goes to the element that was pressed, even when the pointer has left it, and a click
// follows only when both happen over the same element. That is why leaving A for B ends in "up A"
// with no click for either. Over the label, whose 40 units cover 180 to 220 on both axes, the
// events still name A.
const EventCase kEventCases[] = {
    {"enter_press_leave_release_gives_no_click",
     {{Step::Move, kOverA, {"enter A"}},
      {Step::Down, kOverA, {"down A"}},
      {Step::Move, kNowhere, {"exit A"}},
      {Step::Up, kNowhere, {"up A"}}}},
    {"press_and_release_over_the_same_element_clicks",
     {{Step::Move, kOverA, {"enter A"}}, {Step::Down, kOverA, {"down A"}}, {Step::Up, kOverA, {"up A", "click A"}}}},
    {"a_press_on_a_child_without_handler_bubbles_to_its_parent",
     {{Step::Move, kOverLabel, {"enter A"}}, {Step::Down, kOverLabel, {"down A"}}, {Step::Up, kOverLabel, {"up A", "click A"}}}},
    {"moving_from_one_element_to_another_leaves_before_entering",
     {{Step::Move, kOverA, {"enter A"}}, {Step::Move, kOverB, {"exit A", "enter B"}}, {Step::Move, kNowhere, {"exit B"}}}},
    {"releasing_over_another_element_clicks_neither",
     {{Step::Move, kOverA, {"enter A"}},
      {Step::Down, kOverA, {"down A"}},
      {Step::Move, kOverB, {"exit A", "enter B"}},
      {Step::Up, kOverB, {"up A"}}}},
    {"a_touch_that_lands_without_hover_enters_before_it_presses",
     {{Step::Down, kOverB, {"enter B", "down B"}}, {Step::Up, kOverB, {"up B", "click B"}}}},
};

class PointerEvents : public ::testing::TestWithParam<EventCase> {};

TEST_P(PointerEvents, ArriveInTheOrderThePointerCausesThem) {
    UiWorld ui(registerRecorder);
    // With a constant pixel size one unit is one pixel, so the sizes and positions below can be
    // compared directly with the pointer positions.
    ui.makeCanvas({1080, 1920}, CanvasScaleMode::ConstantPixelSize);
    ui.world->createObject("EventSystem")->addComponent<EventSystem>();
    // Anchors and pivot at the lower left corner make the position that corner: 100 plus a size of
    // 200 gives 100 to 300.
    GameObject* a = ui.image("A", ui.canvas, {0, 0}, {0, 0}, {0, 0}, {200, 200}, {100, 100});
    GameObject* b = ui.image("B", ui.canvas, {0, 0}, {0, 0}, {0, 0}, {200, 200}, {400, 100});
    ui.image("Label", a, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {40, 40}, {0, 0});
    a->addComponent<PointerRecorder>();
    b->addComponent<PointerRecorder>();

    std::vector<std::string> log;
    gLog = &log;
    // Runs one frame before any input. Whatever it might log is cleared before the first step is
    // compared.
    ui.world->frame(1.0f / 60);
    int n = 0;
    for (const Step& s : GetParam().steps) {
        // Emptied for each step, so the comparison covers the events of this frame alone.
        log.clear();
        Input& in = ui.world->input();
        if (s.kind == Step::Move) in.pointerMove(s.at);
        if (s.kind == Step::Down) in.pointerDown(s.at);
        if (s.kind == Step::Up) in.pointerUp(s.at);
        // The input calls above only record the action; the events are compared after the frame
        // that handles it.
        ui.world->frame(1.0f / 60);
        EXPECT_EQ(log, s.expected) << "step " << n;
        ++n;
    }
    gLog = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Sequences, PointerEvents, ::testing::ValuesIn(kEventCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PointerEvents, AButtonThatIsNotInteractableTakesNoClickButStillBlocksWhatIsBehindIt) {
    UiWorld ui(registerRecorder);
    ui.makeCanvas({1080, 1920}, CanvasScaleMode::ConstantPixelSize);
    ui.world->createObject("EventSystem")->addComponent<EventSystem>();
    // Stretched over the whole canvas and made before Front, so it lies behind the button at the
    // tapped point.
    GameObject* back = ui.image("Back", ui.canvas, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    back->addComponent<PointerRecorder>();
    GameObject* front = ui.image("Front", ui.canvas, {0, 0}, {0, 0}, {0, 0}, {200, 200}, {100, 100});
    auto* button = front->addComponent<Button>();
    int clicks = 0;
    button->addListener([&] { ++clicks; });
    std::vector<std::string> log;
    gLog = &log;
    // Press and release fall in separate frames. The point (150, 150) lies inside Front, which
    // covers 100 to 300 on both axes.
    auto tap = [&] {
        ui.world->input().pointerDown(kOverA);
        ui.world->frame(1.0f / 60);
        ui.world->input().pointerUp(kOverA);
        ui.world->frame(1.0f / 60);
    };
    tap();
    // Shows that the tap does reach the button, without which the unchanged count after switching
    // it off would prove nothing.
    EXPECT_EQ(clicks, 1);
    button->setInteractable(false);
    tap();
    EXPECT_EQ(clicks, 1);
    // The log is not cleared between the taps, so this covers both: Back gets no event, not even
    // an enter, whether the button takes clicks or not.
    EXPECT_TRUE(log.empty()) << "the element behind got " << log.front();
    gLog = nullptr;
}

TEST(PointerEvents, AnEventTriggerRunsItsBoundCallsOnPressDragAndRelease) {
    UiWorld ui(registerRecorder);
    ui.makeCanvas({1080, 1920}, CanvasScaleMode::ConstantPixelSize);
    ui.world->createObject("EventSystem")->addComponent<EventSystem>();
    GameObject* pad = ui.image("TouchArea", ui.canvas, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    auto* guide = pad->addComponent<PadGuide>();
    auto* trigger = pad->addComponent<EventTrigger>();
    // The fields are target, operation, argument and receiver. The empty braces leave the argument
    // unset, as the guide's operations take none.
    auto bind = [&](const char* op) { return UiCall{Handle<GameObject>(pad), op, {}, Handle<Component>(guide)}; };
    trigger->pointerDown = {bind("Mouse_Down")};
    trigger->drag = {bind("Mouse_Hold")};
    trigger->pointerUp = {bind("Mouse_Up")};
    std::vector<std::string> log;
    gLog = &log;
    Input& in = ui.world->input();
    in.pointerDown({500, 500});
    ui.world->frame(1.0f / 60);
    ui.world->frame(1.0f / 60);  // held still: no drag
    // Each of the two moves is followed by its own frame and gives one Mouse_Hold.
    in.pointerMove({540, 500});
    ui.world->frame(1.0f / 60);
    in.pointerMove({600, 520});
    ui.world->frame(1.0f / 60);
    // Released where the last move ended, so the release brings no further drag and Mouse_Up
    // closes the list.
    in.pointerUp({600, 520});
    ui.world->frame(1.0f / 60);
    EXPECT_EQ(log, (std::vector<std::string>{"Mouse_Down", "Mouse_Hold", "Mouse_Hold", "Mouse_Up"}));
    gLog = nullptr;
}

}  // namespace
}  // namespace sr::test
