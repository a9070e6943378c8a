#pragma once
// One run of the game: the registry, the content, the world and its systems, driven headless or
// by the window's loop.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/stackrunner/input_script.h"
#include "apps/stackrunner/modules.h"
#include "apps/stackrunner/options.h"
#include "apps/stackrunner/replay.h"
#include "apps/stackrunner/start_times.h"
#include "engine/core/handle.h"
#include "engine/core/world.h"
#include "engine/data/content.h"
#include "engine/render/render_list.h"
#include "game/game_types.h"
#include "platform/sdk/house_ad_network.h"
#include "platform/sdl/key_steering.h"

namespace sr {
class PrefsStore;
}

namespace sr::sdk {
class ServiceStandIns;
}

namespace sr::app {

class GameApp {
public:
    GameApp();
    ~GameApp();

    // Reads content, opens the saves and loads the first scene. False with a message on stderr.
    bool start(const Options& options, std::string& error);
    // Before start: play this replay (kept alive by the caller). start() then refuses content
    // other than the replay's and starts from its saved progress, clock and ad settings.
    void playReplay(const Replay* replay) { replay_ = replay; }
    // Feeds one recorded frame's events; then frame(its dt) runs it.
    void feedReplayFrame(const ReplayFrame& frame);
    // One frame of `dt` seconds of game time (scripted input is fed first).
    void frame(float dt);
    // True once the frame or time limit of the options is reached, or the player quit.
    bool limitReached() const;
    bool quitRequested() const { return quitRequested_; }
    // The overlay's fullscreen button was pressed since the last call (the window acts on it).
    bool takeFullscreenRequest() { return std::exchange(fullscreenRequested_, false); }
    // Whether the window is fullscreen, for the overlay's label.
    void setFullscreenShown(bool on);
    // Reports app quit to the behaviours (once) and writes the report if one was asked for.
    bool finish(std::string& error);

    // The window's lifecycle: the game and its sound pause while the app is away.
    void pause(bool paused);
    // M: mutes or unmutes, and shows the small mute icon for a moment.
    void toggleMute();
    // The kept setting at start: no icon.
    void setMuted(bool muted, bool showIcon);
    bool muted() const { return muted_; }
    // A short message over the game for a few seconds of real time (the F12 shot's file name).
    void showNotice(const std::string& text, float seconds = 3.0f);
    // The icon and the message while they are up (null when not); for tests.
    GameObject* muteIcon() const { return muteIcon_.get(); }
    GameObject* notice() const { return notice_.get(); }
    // The desktop's pause overlay: game time and sound stop under it, and go on when it closes.
    void setMenu(bool open);
    bool menuOpen() const { return menuOpen_; }
    // Sound goes to the real device (when one opens) instead of the silent mixer.
    void setAudioOutput(bool device);
    // A game controller's left stick, sideways, -1 to 1: steers like the arrow keys.
    void setStick(float x);
    // The last frame's figures from the renderer, for the report.
    void setRenderStats(const render::RenderStats& stats) { renderStats_ = stats; hasRenderStats_ = true; }

    // The cold start's phases: the program times its own (window, renderer) and merges them in;
    // start() times "content" and the first frame "first_frame", which ends once
    // `finishFirstFrame` (the GPU's part, when something draws) has run.
    StartTimes& startTimes() { return startTimes_; }
    void setFirstFrameFinish(std::function<void()> finish) { finishFirstFrame_ = std::move(finish); }

    World& world() { return *world_; }
    HouseAdNetwork* ads() { return ads_.get(); }
    Content& content() { return *content_; }
    long framesRun() const { return frames_; }
    nlohmann::json report() const;
    // A part of the report the program fills in (the window's state at exit).
    void setReportPart(const std::string& key, nlohmann::json value) { reportParts_[key] = std::move(value); }

private:
    Options options_;
    TypeRegistry registry_;
    std::unique_ptr<Content> content_;
    std::unique_ptr<World> world_;
    std::unique_ptr<EngineSystems> systems_;
    std::unique_ptr<GameServices> services_;
    std::unique_ptr<PrefsStore> scratchPrefs_;  // --seed and the map tool: saves in memory only
    PrefsStore* prefsBeforeScratch_ = nullptr;   // the saves' store, put back when done
    std::unique_ptr<HouseAdNetwork> ads_;
    std::unique_ptr<sdk::ServiceStandIns> sdks_;  // analytics, app services, notifications
    InputScript script_;
    bool hasScript_ = false;
    platform::KeySteering steering_;
    long frames_ = 0;
    double frameMsTotal_ = 0.0, frameMsMax_ = 0.0;
    // Heap allocations per frame, counted once the first second (loading, warm-up) is over.
    uint64_t allocTotal_ = 0, allocMax_ = 0;
    long allocFrames_ = 0;
    render::RenderStats renderStats_;
    bool hasRenderStats_ = false;
    nlohmann::json reportParts_ = nlohmann::json::object();
    StartTimes startTimes_;
    std::function<void()> finishFirstFrame_;
    bool muted_ = false;
    // Engine UI drawn over the game; they go away by themselves (or with the scene).
    Handle<GameObject> muteIcon_, notice_;
    float muteIconLeft_ = 0.0f, noticeLeft_ = 0.0f;
    GameObject* showUi(const char* prefab, Handle<GameObject>& slot);
    void ageUi(Handle<GameObject>& slot, float& left, float dt);
    // The pause overlay; a scene change that takes it away closes the pause with it.
    Handle<GameObject> menu_;
    bool menuOpen_ = false;
    float menuSavedScale_ = 1.0f;
    enum class MenuAction { None, Resume, Mute, Fullscreen, Quit };
    MenuAction menuAction_ = MenuAction::None;
    bool fullscreenShown_ = false;
    bool fullscreenRequested_ = false;
    bool quitRequested_ = false;
    void runMenuAction();
    void noticeMenuGone();
    void refreshMenuLabels();
    // Replays: the one being played, or the recorder of this run.
    const Replay* replay_ = nullptr;
    std::unique_ptr<ReplayRecorder> recorder_;
    bool inFrame_ = false;  // the window's own actions are recorded, the game's reactions not
};

// The game's content: beside the program (the build tree), then ../share/stackrunner from the
// program's folder, then the install prefix's; the first holding a scenes.json, or "" for none.
// --content overrides all of them.
std::string defaultContentDir();
std::vector<std::string> contentCandidates();
// Says where the content was looked for, for when defaultContentDir() found none.
std::string contentNotFound();
// The per-user data folder of the game (created if missing).
std::string defaultDataDir();

}  // namespace sr::app
