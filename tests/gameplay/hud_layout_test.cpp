// The shipped HUD on phone and desktop shapes: the wallet's count, at the widths a wallet reaches,
// fits its pill beside the gem icon at the size it is authored (measured with the game's font).

#include <filesystem>

#include <gtest/gtest.h>

#include "apps/stackrunner/game_app.h"
#include "engine/core/game_object.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "game/ui/ui_manager.h"
#include "platform/gles/font_atlas.h"

namespace sr::test {
namespace {

// The atlas is loaded on the first call and shared by all the cases. It is declared before the
// flag because the flag's initializer fills it. A failed load is not tried again: the failure is
// recorded once and later callers get the same atlas.
const gles::FontAtlas& font() {
    static gles::FontAtlas a;
    static bool once = [] {
        std::string error;
        const bool ok = a.load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                               "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }();
    (void)once;
    return a;
}

struct Screen {
    const char* name;
    int width, height;
    friend void PrintTo(const Screen& s, std::ostream* os) { *os << s.name; }
};

const Screen kScreens[] = {
    {"phone_9x16", 1080, 1920}, {"phone_9x19_5", 1080, 2340}, {"phone_9x21", 1080, 2520},
    {"small_540x960", 540, 960}, {"desktop_1920x1080", 1920, 1080}, {"desktop_1280x720", 1280, 720},
};

class WalletLayout : public ::testing::TestWithParam<Screen> {};

// It returns a value, so it can't use the ASSERT macros. A missing object or rectangle is recorded
// as a failure and the caller goes on with an empty rectangle.
ScreenRect rectOf(const std::string& path) {
    Transform* t = UIManager::Instance->transform().find(path);
    EXPECT_NE(t, nullptr) << path;
    auto r = t ? t->gameObject().getComponent<RectTransform>()->screenRect() : std::nullopt;
    EXPECT_TRUE(r) << path;
    return r ? *r : ScreenRect{};
}

TEST_P(WalletLayout, FiveDigitsFitThePillBesideTheIconUnshrunk) {
    const Screen& s = GetParam();
    // The process id keeps test processes that run side by side out of each other's folder. Cases
    // within one process reuse the name, so the folder is cleared first.
    const auto dir = std::filesystem::temp_directory_path() / ("sr_wallet_layout_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    app::Options o;
    o.headless = true;
    o.contentDir = SR_CONTENT_DIR;
    o.dataDir = (dir / "data").string();
    o.scene = 1;
    o.width = s.width;
    o.height = s.height;
    // The app is driven directly because Scenario has no way to set the screen size.
    app::GameApp game;
    std::string error;
    ASSERT_TRUE(game.start(o, error)) << error;
    for (int i = 0; i < 3; ++i) game.frame(1.0f / 60.0f);
    UIManager* ui = UIManager::Instance.get();
    ASSERT_NE(ui, nullptr);
    // Adding the difference brings the wallet to exactly 99999, whatever it held at the start.
    ui->AddGem(99999 - ui->currentGemNum(), false);
    game.frame(1.0f / 60.0f);

    const ScreenRect pill = rectOf("Wallet"), icon = rectOf("Wallet/Icon"), count = rectOf("Wallet/Count");
    auto* label = UIManager::Instance->transform().find("Wallet/Count")->gameObject().getComponent<Text>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, "99999");
    // Pixels per authored unit on this screen. If a pill authored 64 high is drawn 96 pixels high,
    // the scale is 1.5 and a font size of 40 is measured at 60 pixels. This needs a pill whose
    // height is not stretched by its anchors, since only then is sizeDelta.y its height.
    const float unitPixels = pill.size().y / ui->transform().find("Wallet")->gameObject()
                                                 .getComponent<RectTransform>()->sizeDelta.y;
    const float textWidth = font().measure(label->text, label->fontSize * unitPixels, label->bold);

    // The text is measured at its full authored size, so a label that fits only by shrinking fails
    // here.
    EXPECT_LE(textWidth, count.size().x) << "99999 is drawn shrunk or spills: " << textWidth << " px in " << count.size().x;
    EXPECT_GE(count.min.x, icon.max.x) << "the count's box overlaps the gem icon";
    EXPECT_GE(count.min.x, pill.min.x);
    EXPECT_LE(count.max.x, pill.max.x);
    EXPECT_GE(icon.min.x, pill.min.x) << "the icon sticks out of the pill";
    EXPECT_LE(pill.max.x, float(s.width)) << "the pill is off screen";
    EXPECT_LE(pill.max.y, float(s.height)) << "the pill is off screen";
    EXPECT_TRUE(label->shrinkToFit) << "six digits and more must shrink rather than spill";
    // The app finishes before its data folder is removed.
    game.finish(error);
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Screens, WalletLayout, ::testing::ValuesIn(kScreens),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sr::test
