#include "apps/stackrunner/game_app.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "apps/stackrunner/alloc_count.h"
#include "engine/core/log.h"
#include "engine/prefs/prefs_store.h"
#include "engine/ui/graphics.h"
#include "game/levels/player_prefs.h"
#include "game/levels/saved_progress.h"
#include "game/ads/velmora_ad_manager.h"
#include "game/game_types.h"
#include "game/levels/player_prefs.h"
#include "game/services/service_sdks.h"
#include "platform/sdk/service_standins.h"
#include "platform/sdl/open_url.h"
#include "platform/sdl/pref_path.h"

namespace sr::app {

namespace fs = std::filesystem;

std::vector<std::string> contentCandidates() {
#ifdef SR_WEB_CONTENT_DIR
    return {SR_WEB_CONTENT_DIR};  // the page's data file
#else
    std::vector<std::string> dirs;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && exe.has_parent_path()) {
        const fs::path bin = exe.parent_path();
        dirs.push_back((bin / "content").string());  // the build tree: content beside the program
        dirs.push_back((bin.parent_path() / "share" / "stackrunner").lexically_normal().string());
    }
    std::string installed = SR_INSTALL_CONTENT_DIR;
    if (std::find(dirs.begin(), dirs.end(), installed) == dirs.end()) dirs.push_back(installed);
    return dirs;
#endif
}

std::string defaultContentDir() {
    for (const auto& d : contentCandidates()) {
        std::error_code ec;
        if (fs::is_regular_file(fs::path(d) / "scenes.json", ec)) return d;
    }
    return {};
}

std::string contentNotFound() {
    std::string where;
    for (const auto& d : contentCandidates()) where += (where.empty() ? "'" : ", '") + d + "'";
    return "no game content found: looked in " + where + " (none holds a scenes.json); give the content folder with --content DIR";
}

std::string defaultDataDir() { return platform::prefPath("StackRunner", "StackRunner"); }

GameApp::GameApp() { registerAllTypes(registry_); }

GameApp::~GameApp() {
    // The ad network goes first: its pending replies point into the game's objects.
    ads_.reset();
    // Objects go before the systems they registered with, and the saves last.
    world_.reset();
    systems_.reset();
    if (scratchPrefs_ && &PlayerPrefs::current() == scratchPrefs_.get()) PlayerPrefs::install(prefsBeforeScratch_);
    scratchPrefs_.reset();
    if (sdks_) ServiceSdks::install(nullptr);
    sdks_.reset();
    services_.reset();
}

bool GameApp::start(const Options& options, std::string& error) {
    options_ = options;
    std::string contentDir = options.contentDir.empty() ? defaultContentDir() : options.contentDir;
    if (!options.contentDir.empty() && !fs::is_directory(options.contentDir)) {
        error = "--content: '" + options.contentDir + "' is not a folder";
        return false;
    }
    if (contentDir.empty()) {
        error = contentNotFound();
        return false;
    }
    content_ = std::make_unique<Content>(contentDir, registry_);
    registerAllAssets(*content_);
    std::vector<LoadError> errors;
    if (!content_->loadIndex(errors)) {
        for (auto& e : errors) error += e.format() + "\n";
        return false;
    }
    world_ = std::make_unique<World>(registry_);
    world_->setLayerNames(content_->layers());
    world_->setSceneList(content_->scenes());
    world_->input().setScreenSize(options.width, options.height);
    if (options.dt) world_->clock().maximumDeltaTime = std::max(world_->clock().maximumDeltaTime, float(*options.dt));

    std::string dataDir = options.dataDir.empty() ? defaultDataDir() : options.dataDir;
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec) {
        error = "--data-dir: cannot create '" + dataDir + "': " + ec.message();
        return false;
    }
    services_ = GameServices::start(*world_, dataDir, error);
    if (!services_) return false;
    if (options.scratchSave) {
        // A seed to look at or play must not become the player's stored seed.
        scratchPrefs_ = PrefsStore::inMemory();
        prefsBeforeScratch_ = &PlayerPrefs::current();
        PlayerPrefs::install(scratchPrefs_.get());
        if (options.seed) {
            PlayerPrefs::setInt(saved::SelectedSeed, *options.seed);
            PlayerPrefs::setInt(saved::CurrentLevel, std::max(1, world_->sceneCount() - 1));
        }
    }
    for (const auto& [key, value] : options.presetInts) PlayerPrefs::setInt(key, value);
    std::string sdkError;
    sdk::StandInSettings sdkSettings = sdk::readStandInSettings(contentDir, sdkError);
    if (!sdkError.empty()) Log::warn(sdkError);
    // Headless there is no one at a browser: the review page is logged instead.
    sdks_ = std::make_unique<sdk::ServiceStandIns>(dataDir, contentDir, sdkSettings,
                                                   options.headless ? sdk::StoreReviewPage::Opener{} : platform::openUrl);
    ServiceSdks::install(&sdks_->table());

    systems_ = std::make_unique<EngineSystems>(*world_, *content_);

    // House ads: drawn when something draws the frame; headless no one presses close.
    ads_ = std::make_unique<HouseAdNetwork>(*world_, !options.headless || !options.screenshot.empty(), options.headless);
    ads_->setOverrides(options.ads);
    AdNetwork::install(ads_.get());

    if (!options.inputFile.empty()) {
        if (!script_.load(options.inputFile, error)) {
            error = "--input: " + error;
            return false;
        }
        hasScript_ = true;
    }

    // A scene that fails to load stops the program with every error it had.
    std::vector<LoadError> sceneErrors;
    world_->setSceneLoader([this](World& w, int index) {
        std::vector<LoadError> errs;
        bool ok = content_->buildScene(w, content_->scenes()[size_t(index)], errs);
        for (auto& e : errs) Log::error(e.format());
        return ok;
    });
    bool ok;
    if (!options.sceneFile.empty()) {
        if (!fs::exists(options.sceneFile)) {
            error = "--scene-file: no file '" + options.sceneFile + "'";
            return false;
        }
        ok = world_->loadSceneWith(-1, [&](World& w) {
            return content_->buildScene(w, fs::absolute(options.sceneFile).string(), sceneErrors);
        });
    } else {
        int index = options.scene ? *options.scene : options.seed ? world_->sceneCount() - 1 : content_->startScene();
        if (index >= world_->sceneCount()) {
            error = "--scene " + std::to_string(index) + ": the scene list has " +
                    std::to_string(world_->sceneCount()) + " scenes (0 to " + std::to_string(world_->sceneCount() - 1) + ")";
            return false;
        }
        ok = world_->loadSceneWith(index, [&](World& w) {
            return content_->buildScene(w, content_->scenes()[size_t(index)], sceneErrors);
        });
    }
    if (!ok) {
        for (auto& e : sceneErrors) error += e.format() + "\n";
        if (error.empty()) error = "the scene failed to load";
        return false;
    }
    adNetworkStartupHook();
    return true;
}

void GameApp::frame(float dt) {
    const uint64_t allocsBefore = allocationCount();
    const bool counted = world_->clock().time >= 1.0;
    if (hasScript_) script_.feed(world_->clock().time, world_->input());
    if (!menuOpen()) steering_.feed(world_->input(), dt);
    world_->clock().realTime += dt;
    auto t0 = std::chrono::steady_clock::now();
    world_->frame(dt);
    // Real time: the icon and the message go away under the pause overlay too.
    ageUi(muteIcon_, muteIconLeft_, dt);
    ageUi(notice_, noticeLeft_, dt);
    // B shows the banner and hides it again: no screen of the game asks for one, so this is how
    // a person (or a scripted run) sees it.
    if (ads_ && world_->input().keyWentDown("b")) {
        if (ads_->bannerOnScreen())
            VelmoraAd::Banner::Hide();
        else
            VelmoraAdManager::ShowBannerAd("Banner");
    }
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    frameMsTotal_ += ms;
    frameMsMax_ = std::max(frameMsMax_, ms);
    ++frames_;
    if (counted) {
        const uint64_t allocs = allocationCount() - allocsBefore;
        allocTotal_ += allocs;
        allocMax_ = std::max(allocMax_, allocs);
        ++allocFrames_;
    }
}

void GameApp::pause(bool paused) {
    world_->appPause(paused);
    systems_->pauseAudio(paused);
}

void GameApp::setMenu(bool open) {
    if (open == menuOpen()) return;
    if (open) {
        std::string err;
        PrefabRef prefab = content_->prefab("ui/pause_menu", &err);
        if (!prefab) {
            Log::error("pause overlay: " + err);
            return;
        }
        menuSavedScale_ = world_->clock().timeScale;
        world_->clock().timeScale = 0.0f;
        systems_->pauseAudio(true);
        menu_ = world_->instantiate(*prefab);
    } else {
        world_->destroy(menu_);
        menu_ = nullptr;
        world_->clock().timeScale = menuSavedScale_;
        systems_->pauseAudio(false);
    }
}

void GameApp::toggleMute() { setMuted(!muted_, true); }

void GameApp::setMuted(bool muted, bool showIcon) {
    muted_ = muted;
    systems_->muteAudio(muted_);
    if (!showIcon) return;
    if (GameObject* icon = showUi("ui/mute_icon", muteIcon_)) {
        // The speaker with a cross when muted, with its sound waves when not.
        if (Transform* off = icon->transform().find("Badge/Off")) off->gameObject().setActive(muted_);
        if (Transform* on = icon->transform().find("Badge/On")) on->gameObject().setActive(!muted_);
        muteIconLeft_ = 1.5f;
    }
}

void GameApp::showNotice(const std::string& text, float seconds) {
    if (GameObject* n = showUi("ui/notice", notice_)) {
        if (Transform* label = n->transform().find("Band/Label"))
            if (auto* t = label->gameObject().getComponent<Text>()) t->setText(text);
        noticeLeft_ = seconds;
    }
}

GameObject* GameApp::showUi(const char* name, Handle<GameObject>& slot) {
    if (slot) return slot.get();
    std::string err;
    PrefabRef prefab = content_->prefab(name, &err);
    if (!prefab) {
        Log::error(std::string(name) + ": " + err);
        return nullptr;
    }
    slot.reset(world_->instantiate(*prefab));
    return slot.get();
}

void GameApp::ageUi(Handle<GameObject>& slot, float& left, float dt) {
    if (!slot) return;
    left -= dt;
    if (left > 0.0f) return;
    world_->destroy(slot.get());
    slot.reset();
}

void GameApp::setAudioOutput(bool device) { systems_->useAudioDevice(device); }

bool GameApp::limitReached() const {
    if (options_.frames && frames_ >= *options_.frames) return true;
    if (options_.seconds && world_->clock().time + 1e-9 >= *options_.seconds) return true;
    return false;
}

nlohmann::json GameApp::report() const {
    nlohmann::json r;
    r["frames"] = frames_;
    r["time"] = world_->clock().time;
    r["scene"] = world_->activeSceneIndex();
    r["scene_count"] = world_->sceneCount();
    // Wall time spent inside the world's frame: the render stage included when drawn, and offscreen
    // the GPU's part too (the renderer waits for each frame there).
    r["frame_ms"] = {{"mean", frames_ ? frameMsTotal_ / double(frames_) : 0.0}, {"max", frameMsMax_}};
    r["allocs_per_frame"] = {{"mean", allocFrames_ ? double(allocTotal_) / double(allocFrames_) : 0.0},
                             {"max", allocMax_}};
    if (hasRenderStats_) {
        r["draw_calls"] = renderStats_.drawCalls;
        r["triangles"] = renderStats_.triangles;
    }
    fillGameReport(*world_, r);
    for (const auto& [key, value] : reportParts_.items()) r[key] = value;
    if (ads_) {
        const auto& a = ads_->stats();
        r["ads"] = {{"requests", a.requests}, {"loaded", a.loaded}, {"load_errors", a.loadErrors},
                    {"shows", a.shows}, {"opens", a.opens}, {"rewards", a.rewards}, {"closes", a.closes},
                    {"show_errors", a.showErrors}, {"banners", a.bannersDisplayed},
                    {"ad_on_screen", ads_->adOnScreen()}, {"banner_on_screen", ads_->bannerOnScreen()}};
    }
    return r;
}

bool GameApp::finish(std::string& error) {
    world_->appQuit();
    if (options_.reportFile.empty()) return true;
    std::string text = report().dump(2) + "\n";
    if (options_.reportFile == "-") {
        std::cout << text << std::flush;
        return true;
    }
    std::ofstream out(options_.reportFile);
    if (!out || !(out << text)) {
        error = "--report: cannot write '" + options_.reportFile + "'";
        return false;
    }
    return true;
}

}  // namespace sr::app
