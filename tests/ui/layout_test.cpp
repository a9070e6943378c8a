// Layout and hit testing on two screen sizes: the same authored HUD must land proportionally on a
// phone at the reference resolution and at half of it.
#include <cmath>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "engine/ui/ui_walk.h"
#include "tests/ui/ui_fixture.h"

namespace sr::test {
namespace {

struct LayoutCase {
    const char* name;
    glm::ivec2 screen;
    // Expected rects, pixels.
    ScreenRect icon, bar, badge;
    // Tests list by this name, not by a dump of the case's bytes.
    friend void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }
};

// The HUD: an icon pinned 20/30 units from the top-right corner, a bar stretched along the bottom
// with 50 units of margin each side, and a badge that is a child of the icon, centred, scaled x2.
const LayoutCase kLayoutCases[] = {
    {"reference_1080x1920", {1080, 1920}, {{860, 1790}, {1060, 1890}}, {{50, 40}, {1030, 90}}, {{940, 1820}, {980, 1860}}},
    {"half_540x960", {540, 960}, {{430, 895}, {530, 945}}, {{25, 20}, {515, 45}}, {{470, 910}, {490, 930}}},
};

class HudLayout : public ::testing::TestWithParam<LayoutCase> {
protected:
    void SetUp() override {
        ui.makeCanvas(GetParam().screen);
        icon = ui.image("Icon", ui.canvas, {1, 1}, {1, 1}, {1, 1}, {200, 100}, {-20, -30});
        bar = ui.image("Bar", ui.canvas, {0, 0}, {1, 0}, {0.5f, 0}, {-100, 50}, {0, 40});
        badge = ui.image("Badge", icon, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {20, 20}, {0, 0});
        badge->transform().setLocalScale({2, 2, 1});
    }
    UiWorld ui;
    GameObject *icon = nullptr, *bar = nullptr, *badge = nullptr;
};

void expectRect(const ScreenRect& actual, const ScreenRect& expected, const char* what) {
    EXPECT_NEAR(actual.min.x, expected.min.x, 1e-3) << what;
    EXPECT_NEAR(actual.min.y, expected.min.y, 1e-3) << what;
    EXPECT_NEAR(actual.max.x, expected.max.x, 1e-3) << what;
    EXPECT_NEAR(actual.max.y, expected.max.y, 1e-3) << what;
}

TEST_P(HudLayout, ElementsLandWhereTheirAnchorsPutThemOnThisScreen) {
    const LayoutCase& c = GetParam();
    expectRect(*icon->getComponent<RectTransform>()->screenRect(), c.icon, "icon");
    expectRect(*bar->getComponent<RectTransform>()->screenRect(), c.bar, "bar");
    expectRect(*badge->getComponent<RectTransform>()->screenRect(), c.badge, "badge");
}

TEST_P(HudLayout, HitTestingFindsTheTopmostElementUnderThePoint) {
    const LayoutCase& c = GetParam();
    struct Probe {
        glm::vec2 point;
        GameObject* expected;
    };
    const Probe probes[] = {
        {c.badge.center(), badge},                                // the child draws over its parent
        {c.icon.min + glm::vec2(2.0f), icon},                     // the icon's own corner
        {c.bar.center(), bar},
        {glm::vec2(c.screen) * 0.5f, nullptr},                    // empty middle of the screen
        {glm::vec2(c.bar.min.x - 2.0f, c.bar.center().y), nullptr},  // just left of the bar
    };
    for (const Probe& p : probes) {
        auto chain = raycastUi(*ui.world, p.point);
        GameObject* hit = chain.empty() ? nullptr : chain.front();
        EXPECT_EQ(hit, p.expected) << "at (" << p.point.x << ", " << p.point.y << ")";
        if (hit) {
            EXPECT_EQ(chain.back(), ui.canvas) << "the chain ends at the canvas";
        }
    }
}

TEST_P(HudLayout, ScreenPointsConvertToTheSameLocalUnitsOnEveryScreen) {
    const LayoutCase& c = GetParam();
    auto* rt = icon->getComponent<RectTransform>();
    // The icon's pivot is its top-right corner: its centre is half its size down and left.
    glm::vec2 local = *rt->screenToLocal(c.icon.center());
    EXPECT_NEAR(local.x, -100.0f, 1e-3);
    EXPECT_NEAR(local.y, -50.0f, 1e-3);
    glm::vec2 back = *rt->localToScreen(local);
    EXPECT_NEAR(back.x, c.icon.center().x, 1e-3);
    EXPECT_NEAR(back.y, c.icon.center().y, 1e-3);
    // The canvas origin is the centre of the screen.
    Canvas* canvas = ui.canvas->getComponent<Canvas>();
    glm::vec2 centre = canvas->screenToCanvas(glm::vec2(c.screen) * 0.5f);
    EXPECT_NEAR(glm::length(centre), 0.0f, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(TwoScreens, HudLayout, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Hit testing laid out by a walk of every element of every canvas in draw order, keeping the last
// raycast target hit: what the pointer must find, however the raycast gets there.
std::vector<GameObject*> hitByWalkingEverything(World& world, glm::vec2 p) {
    GameObject* top = nullptr;
    for (Canvas* canvas : canvasesInDrawOrder(world))
        walkCanvas(*canvas, [&](GameObject& o, const UiFrame& f) {
            if (!f.rect.contains(p)) return;
            for (auto& c : o.components())
                if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->raycastTarget && g->enabled() && !g->destroyRequested())
                    top = &o;
        });
    std::vector<GameObject*> chain;
    if (!top) return chain;
    Canvas* root = rootCanvasOf(*top);
    for (Transform* t = &top->transform(); t; t = t->parent()) {
        chain.push_back(&t->gameObject());
        if (&t->gameObject() == &root->gameObject()) break;
    }
    return chain;
}

// Overlapping siblings, children over parents, canvases in sorting order (ties by creation),
// nested canvases, hidden, doomed, disabled and non-target elements, elements without a
// RectTransform: the raycast finds what the full walk finds at every point of the screen, and
// still does after each change.
TEST(HitTesting, FindsWhatAWalkOfEveryElementInDrawOrderFinds) {
    UiWorld ui;
    World& w = *ui.world;
    ui.makeCanvas({540, 960});
    GameObject* main = ui.canvas;
    auto canvas = [&](const char* name, int order) {
        GameObject* o = w.createObject(name);
        auto* c = o->addComponent<Canvas>();
        c->scaleMode = CanvasScaleMode::ScaleWithScreenSize;
        c->referenceResolution = {1080, 1920};
        c->sortingOrder = order;
        return o;
    };
    const glm::vec2 mid(0.5f);
    GameObject* panel = ui.image("Panel", main, mid, mid, mid, {700, 700}, {0, 0});
    GameObject* left = ui.image("Left", panel, mid, mid, mid, {400, 300}, {-120, 100});
    GameObject* right = ui.image("Right", panel, mid, mid, mid, {400, 300}, {120, 100});
    GameObject* knob = ui.image("Knob", right, mid, mid, mid, {60, 60}, {-150, 0});
    GameObject* hidden = ui.image("Hidden", panel, {0, 0}, {1, 1}, mid, {0, 0}, {0, 0});
    ui.image("InHidden", hidden, {0, 0}, {1, 1}, mid, {0, 0}, {0, 0});
    hidden->setActive(false);
    GameObject* doomed = w.createObject("Doomed", &panel->transform());
    ui.image("InDoomed", doomed, {0, 0}, {1, 1}, mid, {0, 0}, {0, 0});
    w.destroy(doomed);
    // A live element moved under one being destroyed goes with it as far as the walk goes.
    ui.image("Adopted", panel, {0, 0}, {1, 1}, mid, {0, 0}, {0, 0})->transform().setParent(&doomed->transform(), false);
    GameObject* label = ui.image("Label", panel, {0, 0}, {1, 0.5f}, mid, {0, 0}, {0, 0});
    label->getComponent<Image>()->raycastTarget = false;
    GameObject* off = ui.image("Off", panel, {0, 0.5f}, {1, 1}, mid, {0, 0}, {0, 0});
    off->getComponent<Image>()->setEnabled(false);
    GameObject* group = w.createObject("Group", &panel->transform());
    group->transform().setLocalPosition({0, -250, 0});
    group->transform().setLocalScale({0.5f, 0.5f, 1});
    GameObject* deep = ui.image("Deep", group, mid, mid, mid, {300, 300}, {200, 0});
    GameObject* nested = ui.image("Nested", main, {0, 0}, {1, 0}, {0.5f, 0}, {-100, 200}, {0, 30});
    nested->addComponent<Canvas>()->sortingOrder = 99;  // not a root: drawn with its parent's canvas
    GameObject* nestedImg = ui.image("NestedImg", nested, {0, 0}, {0.5f, 1}, mid, {0, 0}, {0, 0});
    GameObject* below = canvas("Below", -1);  // made later, drawn first
    GameObject* backdrop = ui.image("Backdrop", below, mid, mid, mid, {1000, 1800}, {0, 0});
    GameObject* tie = canvas("Tie", 0);  // same order as the main canvas, made later: drawn after
    GameObject* badge = ui.image("Badge", tie, mid, mid, mid, {120, 120}, {-250, 200});
    GameObject* overlay = canvas("Overlay", 5);
    ui.image("Blocker", overlay, {0, 0}, {1, 1}, mid, {0, 0}, {0, 0});
    overlay->getComponent<Canvas>()->setEnabled(false);

    auto compareEverywhere = [&](const char* step, std::set<GameObject*>* hits) {
        int mismatches = 0;
        for (float y = 2; y < 960 && mismatches < 5; y += 12)
            for (float x = 2; x < 540 && mismatches < 5; x += 12) {
                const std::vector<GameObject*> expected = hitByWalkingEverything(w, {x, y});
                const std::vector<GameObject*> got = raycastUi(w, {x, y});
                if (hits && !expected.empty()) hits->insert(expected.front());
                if (got != expected) {
                    ++mismatches;
                    ADD_FAILURE() << step << ": at (" << x << ", " << y << ") hit "
                                  << (got.empty() ? "nothing" : got.front()->name()) << ", the walk hits "
                                  << (expected.empty() ? "nothing" : expected.front()->name());
                }
            }
    };
    std::set<GameObject*> hits;
    compareEverywhere("as built", &hits);
    // The layout really puts each kind of case under some point.
    for (GameObject* o : {panel, left, right, knob, deep, nestedImg, backdrop, badge})
        EXPECT_TRUE(hits.count(o)) << o->name() << " is never hit";

    const std::pair<const char*, std::function<void()>> changes[] = {
        {"hidden shown", [&] { hidden->setActive(true); }},
        {"label made a target", [&] { label->getComponent<Image>()->raycastTarget = true; }},
        {"right moved before left", [&] {
             right->transform().setParent(nullptr);
             left->transform().setParent(nullptr);
             right->transform().setParent(&panel->transform(), false);
             left->transform().setParent(&panel->transform(), false);
         }},
        {"below canvas raised over all", [&] { below->getComponent<Canvas>()->sortingOrder = 10; }},
        {"overlay enabled", [&] { overlay->getComponent<Canvas>()->setEnabled(true); }},
        {"main canvas switched off", [&] { main->getComponent<Canvas>()->setEnabled(false); }},
    };
    for (const auto& [step, change] : changes) {
        change();
        compareEverywhere(step, nullptr);
    }
}

TEST(CanvasScale, MatchingHeightFitsATallerScreenByItsHeight) {
    UiWorld ui;
    Canvas* c = ui.makeCanvas({1080, 2400});
    EXPECT_FLOAT_EQ(c->pixelsPerUnit({1080, 2400}), 1.0f);  // match width (0): width decides
    c->matchWidthOrHeight = 1.0f;
    EXPECT_FLOAT_EQ(c->pixelsPerUnit({1080, 2400}), 2400.0f / 1920.0f);
    c->matchWidthOrHeight = 0.5f;
    // Halfway in log space: the geometric mean of the two ratios.
    EXPECT_NEAR(c->pixelsPerUnit({1080, 2400}), std::sqrt(2400.0f / 1920.0f), 1e-5);
}

TEST(Layout, AnObjectWithoutRectTransformFillsItsParentAtItsLocalPosition) {
    UiWorld ui;
    ui.makeCanvas({540, 960});
    GameObject* panel = ui.image("Panel", ui.canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 200}, {0, 0});
    GameObject* glow = ui.world->createObject("Glow", &panel->transform());
    glow->transform().setLocalPosition({100, -50, 0});
    glow->transform().setLocalScale({0.5f, 0.5f, 1});
    auto f = uiFrameOf(*glow);
    ASSERT_TRUE(f);
    // Half scale canvas: the panel is 200x100 pixels about the centre (270, 480); the glow is
    // half that, centred 50 px right and 25 px down.
    EXPECT_EQ(f->rect.min, glm::vec2(270, 430));
    EXPECT_EQ(f->rect.max, glm::vec2(370, 480));
    // Scaled to nothing, its children have no size rather than a broken one.
    glow->transform().setLocalScale({0, 0, 1});
    GameObject* inner = ui.image("Inner", glow, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    auto r = *inner->getComponent<RectTransform>()->screenRect();
    EXPECT_EQ(r.size(), glm::vec2(0.0f));
    EXPECT_FALSE(std::isnan(r.min.x));
}

TEST(ImageFill, FillAmountIsClampedToTheUnitRange) {
    UiWorld ui;
    ui.makeCanvas({1080, 1920});
    auto* img = ui.image("Bar", ui.canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 10}, {0, 0})->getComponent<Image>();
    const std::pair<float, float> cases[] = {{-0.5f, 0.0f}, {0.25f, 0.25f}, {1.7f, 1.0f}, {NAN, 0.0f}};
    for (auto [in, out] : cases) {
        img->setFillAmount(in);
        EXPECT_EQ(img->fillAmount(), out) << "fill " << in;
    }
}

}  // namespace
}  // namespace sr::test
