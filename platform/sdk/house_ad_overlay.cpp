// What the house ads look like: built from the engine's UI elements, so the game's own renderer
// draws them over the scene. Sizes are in points: the canvas is 360 points wide, a phone's width.

#include <array>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "platform/sdk/house_ad_network.h"

namespace sr {

namespace {

// Splits 0xRRGGBB into shares of 255: 0xFF5C8A gives about 1.0, 0.36 and 0.54. Alpha is passed
// separately.
glm::vec4 hex(unsigned rgb, float a = 1.0f) {
    return {float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f, float(rgb & 0xFF) / 255.0f, a};
}

// Short-lived helper for one build. The raw pointers it returns are used while building; what
// later frames need is stored in handles.
struct Ui {
    World& world;

    // Both anchors sit at one point, so size is the element's full size, and pivot picks which of
    // its points is placed at anchor plus pos. The "AD" badge, with anchor and pivot both {0, 1}
    // and pos {16, -18}, has its top left corner 16 points in and 18 down from the screen's.
    GameObject* element(GameObject* parent, const std::string& name, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size,
                        glm::vec2 pivot = glm::vec2(0.5f)) {
        GameObject* o = world.createObject(name, parent ? &parent->transform() : nullptr);
        auto* rt = o->addComponent<RectTransform>();
        rt->setAnchors(anchor, anchor);
        rt->pivot = pivot;
        rt->sizeDelta = size;
        rt->setAnchoredPosition(pos);
        return o;
    }
    // Anchors at opposite corners with no extra size make the element cover its parent, which must
    // not be null here.
    GameObject* stretch(GameObject* parent, const std::string& name) {
        GameObject* o = world.createObject(name, &parent->transform());
        auto* rt = o->addComponent<RectTransform>();
        rt->setAnchors(glm::vec2(0.0f), glm::vec2(1.0f));
        rt->sizeDelta = glm::vec2(0.0f);
        return o;
    }
    // Pictures ignore touches unless blocks is set, so decorations do not catch taps meant for the
    // control under them.
    Image* image(GameObject* o, glm::vec4 color, float radius = 0.0f, bool blocks = false) {
        auto* i = o->addComponent<Image>();
        i->color = color;
        i->cornerRadius = radius;
        i->raycastTarget = blocks;
        return i;
    }
    Text* text(GameObject* o, const std::string& s, float size, glm::vec4 color, bool bold = false,
               render::TextAlign align = render::TextAlign::Center) {
        auto* t = o->addComponent<Text>();
        t->text = s;
        t->fontSize = size;
        t->color = color;
        t->bold = bold;
        t->alignment = align;
        return t;
    }
    GameObject* canvas(const std::string& name, int order) {
        GameObject* root = world.createObject(name);
        auto* c = root->addComponent<Canvas>();
        // A 1080x1920 screen matches the width, giving 1080 / 360 = 3 pixels a point; 1920x1080
        // matches the height, giving 1080 / 640, about 1.69. The choice is made once, when the
        // canvas is built.
        c->scaleMode = CanvasScaleMode::ScaleWithScreenSize;
        c->referenceResolution = {360.0f, 640.0f};
        // A phone's 360 points across in portrait; a landscape window keeps the full height.
        c->matchWidthOrHeight = world.input().screenWidth() > world.input().screenHeight() ? 1.0f : 0.0f;
        c->sortingOrder = order;
        // The ad's controls need pointer events even in a scene without an event system.
        if (!world.findObjectOfType<EventSystem>()) root->addComponent<EventSystem>();
        // The canvas outlives a scene change, so finishShow and hideBanner have to destroy it
        // themselves.
        world.dontDestroyOnLoad(root);
        return root;
    }
};

// The game's own things to advertise: its cube skins, a later level, the gem upgrade.
struct Creative {
    const char* title;
    const char* tagline;
    unsigned background;
    unsigned accent;
    // One colour for each cube; buildOverlay's loop counts on five.
    std::array<unsigned, 5> cubes;
    // Picks the layout: a single tower over lava, or a row of cubes.
    bool lava;
};
// Order matters: showAd's starting offsets expect the skins at 0 and the level at 1.
const Creative kCreatives[] = {
    {"NEW CUBE SKINS", "Unlock them in the shop", 0xFF5C8A, 0xFFD23F, {0x38BDF8, 0xA3E635, 0xFACC15, 0xF472B6, 0x818CF8}, false},
    {"LEVEL 20: LAVA RUN", "Keep your stack over the lava", 0x2563EB, 0xFFD23F, {0xFACC15, 0xFACC15, 0xFACC15, 0xFACC15, 0xFACC15}, true},
    {"GEM MULTIPLIER", "Upgrade it for bigger wins", 0x7C3AED, 0x34D399, {0x34D399, 0x22D3EE, 0x34D399, 0x22D3EE, 0x34D399}, false},
};

}  // namespace

// Builds the whole ad under one root and leaves in s the handles that tickShow updates each frame.
// It must not rely on show_, which is still empty when showAd calls this.
void HouseAdNetwork::buildOverlay(Show& s) {
    // The show counter keeps growing, so it wraps round the table: with three entries, 3 is the
    // skins again.
    const Creative& cr = kCreatives[size_t(s.creative) % std::size(kCreatives)];
    Ui ui{world_};
    world_.beginCreation();
    // 1000 puts the ad above the banner's canvas, which uses 900.
    GameObject* root = ui.canvas("HouseAd", 1000);
    // The backdrop takes every touch meant for the game's own buttons.
    ui.image(ui.stretch(root, "Backdrop"), hex(0x0B1020, 0.94f), 0.0f, true);

    GameObject* badge = ui.element(root, "AdBadge", {0.0f, 1.0f}, {16.0f, -18.0f}, {36.0f, 20.0f}, {0.0f, 1.0f});
    ui.image(badge, hex(0xFFD23F), 6.0f);
    ui.text(ui.stretch(badge, "Label"), "AD", 12.0f, hex(0x111827), true);

    GameObject* count = ui.element(root, "Countdown", {0.5f, 1.0f}, {0.0f, -28.0f}, {200.0f, 24.0f});
    // Left empty here; tickShow writes the remaining seconds.
    s.countdown = ui.text(count, "", 16.0f, hex(0xFFFFFF));

    GameObject* close = ui.element(root, "Close", {1.0f, 1.0f}, {-14.0f, -12.0f}, {36.0f, 36.0f}, {1.0f, 1.0f});
    ui.image(close, hex(0xFFFFFF, 0.92f), 18.0f, true);
    // Captures the network and not s, because s is moved into show_ once this returns.
    close->addComponent<Button>()->addListener([this] { pressClose(); });
    ui.text(ui.stretch(close, "Label"), "X", 18.0f, hex(0x111827), true);
    // Hidden until tickShow finds that closeControlShown() has become true.
    close->setActive(false);
    s.closeButton = close;

    GameObject* card = ui.element(root, "Card", {0.5f, 0.5f}, {0.0f, 0.0f}, {312.0f, 440.0f});
    Image* cardImage = ui.image(card, hex(cr.background), 24.0f, true);
    cardImage->shadowColor = glm::vec4(0.0f, 0.0f, 0.0f, 0.45f);
    Text* title = ui.text(ui.element(card, "Title", {0.5f, 1.0f}, {0.0f, -52.0f}, {290.0f, 40.0f}), cr.title, 26.0f,
                          hex(0xFFFFFF), true);
    title->shadowColor = glm::vec4(0.0f, 0.0f, 0.0f, 0.35f);

    // The picture: a stack of cubes with a rider's cap on top, over lava in the level ad.
    if (cr.lava) ui.image(ui.element(card, "Lava", {0.5f, 0.5f}, {0.0f, -78.0f}, {260.0f, 26.0f}), hex(0xF97316), 8.0f);
    for (int i = 0; i < 5; ++i) {
        // In a row, x runs -100, -50, 0, 50, 100 and the odd cubes sit 18 points higher. In the
        // tower, y runs -50, -20, 10, 40, 70; cubes 28 high leave 2 points between them, and the
        // lowest ends 1 point above the lava.
        float x = cr.lava ? 0.0f : float(i - 2) * 50.0f;
        float y = cr.lava ? -50.0f + float(i) * 30.0f : 10.0f + (i % 2 ? 18.0f : 0.0f);
        GameObject* cube = ui.element(card, "Cube" + std::to_string(i), {0.5f, 0.5f}, {x, y}, {42.0f, 28.0f + (cr.lava ? 0 : 14.0f)});
        Image* im = ui.image(cube, hex(cr.cubes[size_t(i)]), 6.0f);
        im->shadowColor = glm::vec4(0.0f, 0.0f, 0.0f, 0.3f);
    }
    // The top cube ends at 84 and the cap starts at 89. Its radius is half its size, which makes
    // it a circle.
    if (cr.lava)
        ui.image(ui.element(card, "Rider", {0.5f, 0.5f}, {0.0f, 102.0f}, {26.0f, 26.0f}), hex(0xFFFFFF), 13.0f);

    ui.text(ui.element(card, "Tagline", {0.5f, 0.0f}, {0.0f, 112.0f}, {290.0f, 28.0f}), cr.tagline, 17.0f,
            hex(0xFFFFFF));
    GameObject* cta = ui.element(card, "PlayNow", {0.5f, 0.0f}, {0.0f, 52.0f}, {180.0f, 46.0f});
    ui.image(cta, hex(cr.accent), 23.0f);
    ui.text(ui.stretch(cta, "Label"), "PLAY NOW", 18.0f, hex(0x111827), true);

    GameObject* bar = ui.element(root, "Progress", {0.5f, 0.0f}, {0.0f, 40.0f}, {312.0f, 8.0f});
    ui.image(bar, hex(0xFFFFFF, 0.18f), 4.0f);
    // The coloured part covers the whole bar and is revealed from empty by its fill amount, so
    // tickShow sets a share and not a width.
    GameObject* fill = ui.stretch(bar, "Fill");
    Image* fi = ui.image(fill, hex(cr.accent), 4.0f);
    fi->fillMethod = render::FillKind::Horizontal;
    fi->setFillAmount(0.0f);
    s.progress = fi;
    // Destroying this root is how finishShow takes the ad off the screen.
    s.root = root;
    world_.endCreation();
}

// displayBanner calls this only while bannerRoot_ is empty; building over a live one would lose
// the handle needed to remove it.
void HouseAdNetwork::buildBanner() {
    Ui ui{world_};
    world_.beginCreation();
    GameObject* root = ui.canvas("HouseBanner", 900);
    // Anchor and pivot are both the bottom centre, so the strip rests on the screen's lower edge.
    // It blocks touches, unlike the pieces on top of it.
    GameObject* strip = ui.element(root, "Banner", {0.5f, 0.0f}, {0.0f, 0.0f}, {320.0f, 50.0f}, {0.5f, 0.0f});
    ui.image(strip, hex(0x1F2937), 0.0f, true);
    ui.image(ui.element(strip, "Icon", {0.0f, 0.5f}, {8.0f, 0.0f}, {34.0f, 34.0f}, {0.0f, 0.5f}), hex(0xFF5C8A), 7.0f);
    // Centred on the icon: 8 + (34 - 18) / 2 = 16.
    ui.image(ui.element(strip, "IconTop", {0.0f, 0.5f}, {16.0f, 6.0f}, {18.0f, 12.0f}, {0.0f, 0.5f}), hex(0xFFD23F), 3.0f);
    ui.text(ui.element(strip, "Title", {0.0f, 0.5f}, {50.0f, 7.0f}, {200.0f, 18.0f}, {0.0f, 0.5f}), "StackRunner", 14.0f,
            hex(0xFFFFFF), true, render::TextAlign::Left);
    ui.text(ui.element(strip, "Line", {0.0f, 0.5f}, {50.0f, -9.0f}, {200.0f, 16.0f}, {0.0f, 0.5f}),
            "New cube skins in the shop", 11.0f, hex(0xD1D5DB), false, render::TextAlign::Left);
    // Its left edge is at 320 - 8 - 58 = 254, just clear of the texts, which end at 50 + 200 =
    // 250. Widening either means moving the other.
    GameObject* get = ui.element(strip, "Get", {1.0f, 0.5f}, {-8.0f, 0.0f}, {58.0f, 30.0f}, {1.0f, 0.5f});
    ui.image(get, hex(0xFF5C8A), 15.0f);
    ui.text(ui.stretch(get, "Label"), "GET", 13.0f, hex(0xFFFFFF), true);
    GameObject* ad = ui.element(strip, "AdMark", {0.0f, 1.0f}, {0.0f, 0.0f}, {18.0f, 11.0f}, {0.0f, 1.0f});
    ui.image(ad, hex(0xFFD23F));
    ui.text(ui.stretch(ad, "Label"), "Ad", 8.0f, hex(0x111827), true);
    bannerRoot_ = root;
    world_.endCreation();
}

}  // namespace sr
