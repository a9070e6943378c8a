#pragma once
// Runs the game headless in-process on a fixture scene with scripted input, as the program does,
// so scenario tests can read both the report and the live objects.

#include <filesystem>
#include <memory>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "apps/stackrunner/game_app.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "game/gameplay/player_controller.h"
#include "game/ui/ui_manager.h"

namespace sr::test {

class Scenario {
public:
    // `scene` is a fixture file name in tests/gameplay/fixtures, a path, or "#N" for scene N of
    // the shipped scene list; `input` a JSON list
    // of events (may be empty).
    // `ads`: how the house ads behave (the program's --ads specs).
    Scenario(const std::string& scene, const nlohmann::json& input = nlohmann::json::array(),
             const std::string& name = ::testing::UnitTest::GetInstance()->current_test_info()->name(),
             const std::vector<std::string>& ads = {}) {
        dir_ = std::filesystem::temp_directory_path() / ("sr_scenario_" + std::to_string(::getpid()) + "_" + name);
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        app::Options o;
        o.headless = true;
        o.contentDir = SR_CONTENT_DIR;
        o.dataDir = (dir_ / "data").string();
        if (scene.rfind("#", 0) == 0)
            o.scene = std::stoi(scene.substr(1));  // "#1": scene 1 of the shipped scene list
        else
            o.sceneFile = std::filesystem::path(scene).is_absolute() ? scene : std::string(SR_FIXTURES) + "/" + scene;
        std::string inputFile = (dir_ / "input.json").string();
        std::ofstream(inputFile) << input.dump();
        o.inputFile = inputFile;
        o.ads = ads;
        options_ = o;
        std::string error;
        started_ = app_->start(o, error);
        EXPECT_TRUE(started_) << error;
    }
    ~Scenario() {
        std::string e;
        if (started_) app_->finish(e);
        std::filesystem::remove_all(dir_);
    }
    bool started() const { return started_; }
    // Quits the program and starts it again on the same data folder, as a player would.
    void restart() {
        std::string e;
        if (started_) app_->finish(e);
        app_ = std::make_unique<app::GameApp>();
        started_ = app_->start(options_, e);
        EXPECT_TRUE(started_) << e;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) app_->frame(1.0f / 60.0f);
    }
    void seconds(double s) { frames(int(s * 60.0 + 0.5)); }
    nlohmann::json report() const { return app_->report(); }
    World& world() { return app_->world(); }
    HouseAdNetwork* ads() { return app_->ads(); }
    app::GameApp& app() { return *app_; }
    PlayerController* player() { return PlayerController::Instance.get(); }

private:
    std::filesystem::path dir_;
    app::Options options_;
    std::unique_ptr<app::GameApp> app_ = std::make_unique<app::GameApp>();
    bool started_ = false;
};

// Pointer events for a tap and for a drag, in pixels on the default 1080x1920 screen.
inline nlohmann::json tap(double t, float x = 540, float y = 600) {
    return nlohmann::json::array({{{"t", t}, {"type", "down"}, {"x", x}, {"y", y}},
                                  {{"t", t + 0.05}, {"type", "up"}, {"x", x}, {"y", y}}});
}
inline void append(nlohmann::json& list, const nlohmann::json& more) {
    for (auto& e : more) list.push_back(e);
}

// A HUD object by its path under the HUD, shown or not.
inline GameObject* hud(const std::string& path) {
    UIManager* ui = UIManager::Instance.get();
    Transform* t = ui ? ui->transform().find(path) : nullptr;
    return t ? &t->gameObject() : nullptr;
}

// The text of a HUD label, or "<none>".
inline std::string label(const std::string& path) {
    GameObject* o = hud(path);
    Text* t = o ? o->getComponent<Text>() : nullptr;
    return t ? t->text : "<none>";
}

// Presses and releases the pointer on the centre of a HUD control, as a finger would.
inline void press(Scenario& s, const std::string& path) {
    GameObject* o = hud(path);
    ASSERT_NE(o, nullptr) << path;
    ASSERT_TRUE(o->activeInHierarchy()) << path << " is not showing";
    auto* rt = o->getComponent<RectTransform>();
    ASSERT_NE(rt, nullptr) << path;
    auto rect = rt->screenRect();
    ASSERT_TRUE(rect) << path;
    s.world().input().pointerDown(rect->center());
    s.frames(2);
    s.world().input().pointerUp(rect->center());
    s.frames(1);
}

}  // namespace sr::test
