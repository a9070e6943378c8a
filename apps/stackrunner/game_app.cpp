#include "apps/stackrunner/game_app.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "apps/stackrunner/alloc_count.h"
#include "engine/core/log.h"
#include "engine/prefs/date_text.h"
#include "engine/prefs/prefs_store.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphics.h"
#include "game/levels/player_prefs.h"
#include "game/levels/saved_progress.h"
#include "game/ads/velmora_ad_manager.h"
#include "game/game_types.h"
#include "game/levels/player_prefs.h"
#include "game/services/service_sdks.h"
#include "game/ui/ui_manager.h"
#include "platform/sdk/service_standins.h"
#include "platform/sdl/open_url.h"
#include "platform/sdl/pref_path.h"

namespace sr::app {

namespace fs = std::filesystem;

// The order is the order of preference: beside the program, then the install layout next to it,
// then the configured install folder.
std::vector<std::string> contentCandidates() {
#ifdef SR_WEB_CONTENT_DIR
    return {SR_WEB_CONTENT_DIR};  // the page's data file
#else
    std::vector<std::string> dirs;
    std::error_code ec;
    // /proc/self/exe is a Linux link to the running program. If it cannot be read, only the
    // configured folder remains.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && exe.has_parent_path()) {
        const fs::path bin = exe.parent_path();
        dirs.push_back((bin / "content").string());  // the build tree: content beside the program
        // For a program in /usr/bin this gives /usr/share/stackrunner.
        dirs.push_back((bin.parent_path() / "share" / "stackrunner").lexically_normal().string());
    }
    std::string installed = SR_INSTALL_CONTENT_DIR;
    // Often the same folder as the one before; skipping it keeps contentNotFound from naming it
    // twice.
    if (std::find(dirs.begin(), dirs.end(), installed) == dirs.end()) dirs.push_back(installed);
    return dirs;
#endif
}

// A folder counts only if it holds scenes.json, so an empty or unrelated folder is passed over. An
// empty result means none was found.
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

// Content and World are both given this registry in start, so it must know the types before then.
GameApp::GameApp() { registerAllTypes(registry_); }

// The order matters: each global hook is taken out before the object it points to is freed.
GameApp::~GameApp() {
    // The replay clock reads world_ through this object, so it has to go before the world does.
    if (replay_) setLocalClock({});
    if (world_) world_->input().setTap(nullptr);
    // The ad network goes first: its pending replies point into the game's objects.
    ads_.reset();
    // Objects go before the systems they registered with, and the saves last.
    world_.reset();
    systems_.reset();
    // Puts the earlier store back only if the scratch one is still current; a store that someone
    // else installed since is left in place.
    if (scratchPrefs_ && &PlayerPrefs::current() == scratchPrefs_.get()) PlayerPrefs::install(prefsBeforeScratch_);
    scratchPrefs_.reset();
    // The installed table lives inside sdks_, so it is uninstalled before sdks_ is freed.
    if (sdks_) ServiceSdks::install(nullptr);
    sdks_.reset();
    services_.reset();
}

// Returns false with a message in error as soon as a step fails. Parts built up to then stay in
// their members and are taken down by the destructor, which therefore checks for those that may be
// missing.
bool GameApp::start(const Options& options, std::string& error) {
    startTimes_.begin("content");
    options_ = options;
    std::string contentDir = options.contentDir.empty() ? defaultContentDir() : options.contentDir;
    // A folder given by hand must exist; there is no fallback to the default places, which could
    // start a different game than the one asked for.
    if (!options.contentDir.empty() && !fs::is_directory(options.contentDir)) {
        error = "--content: '" + options.contentDir + "' is not a folder";
        return false;
    }
    if (contentDir.empty()) {
        error = contentNotFound();
        return false;
    }
    if (replay_) {
        // A replay only means something on the content it was recorded with.
        std::string why;
        const std::string version = contentVersion(contentDir, why);
        if (version.empty()) return error = "--replay: " + why, false;
        if (version != replay_->setup.content) {
            error = "--replay: the replay was recorded with another version of the content (" + replay_->setup.content +
                    ", stackrunner " + replay_->setup.program + "); '" + contentDir + "' is version " + version +
                    ", where it would play a different game. Record it again with this content.";
            return false;
        }
        if (!replay_->setup.sceneFile.empty()) {
            // An unreadable file gives an empty version, which differs from the recorded one as
            // well, so this one comparison catches both cases and the message tells them apart.
            const std::string sceneVersion = contentVersion(replay_->setup.sceneFile, why);
            if (sceneVersion != replay_->setup.sceneFileVersion) {
                error = "--replay: the scene file '" + replay_->setup.sceneFile + "' " +
                        (sceneVersion.empty() ? "cannot be read: " + why
                                              : "has changed since the replay was recorded (version " +
                                                    replay_->setup.sceneFileVersion + ", now " + sceneVersion + ")");
                return false;
            }
        }
        // Another program version is only a warning, unlike other content: the run may still come
        // out the same.
        if (replay_->setup.program != SR_VERSION)
            Log::warn("replay: recorded with stackrunner " + replay_->setup.program + ", this is " + SR_VERSION +
                      "; the run may not end the same");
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
    // A fixed step longer than the clock's limit would be cut short, so the limit is raised to it.
    // A smaller step leaves the limit unchanged.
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
    // A replay plays from the saves it recorded, never from (or into) the player's.
    if (options.scratchSave || replay_) {
        // A seed to look at or play must not become the player's stored seed.
        scratchPrefs_ = PrefsStore::inMemory();
        // Taken after the services have started, so it is the regular store that the destructor
        // can put back.
        prefsBeforeScratch_ = &PlayerPrefs::current();
        PlayerPrefs::install(scratchPrefs_.get());
        if (options.seed) {
            PlayerPrefs::setInt(saved::SelectedSeed, *options.seed);
            // The level is set to the index of the last scene, the same scene a seed selects
            // further down; 1 is the lowest.
            PlayerPrefs::setInt(saved::CurrentLevel, std::max(1, world_->sceneCount() - 1));
        }
    }
    // Runs after the scratch store is in place, so with a scratch save the presets go there and
    // not into the player's saves.
    for (const auto& [key, value] : options.presetInts) PlayerPrefs::setInt(key, value);
    if (replay_) {
        // The saved progress and the local time the recorded run started from.
        PrefsStore& store = PlayerPrefs::current();
        // Clears everything, the presets above included, so that the replay starts from exactly
        // the recorded entries.
        store.deleteAll();
        for (const auto& e : replay_->setup.saves) {
            if (const auto* i = std::get_if<std::int32_t>(&e.value))
                store.setInt(e.key, *i);
            else
                store.setString(e.key, std::get<std::string>(e.value));
        }
        const int64_t clockStart = replay_->setup.localClock;
        // Local time moves with the game's real-time counter instead of the machine's clock. At
        // 2.7 seconds it is 2 seconds past the recorded start, at whatever speed the replay is
        // run.
        setLocalClock([this, clockStart] {
            return LocalSeconds(std::chrono::seconds(clockStart + int64_t(world_->clock().realTime)));
        });
    }
    std::vector<PrefsStore::Entry> savesAtStart;
    // Copied after the presets but before any scene is loaded, so the recording holds the state
    // the scene found and not what it saved on loading.
    if (!options.recordFile.empty()) savesAtStart = PlayerPrefs::current().entries();
    std::string sdkError;
    sdk::StandInSettings sdkSettings = sdk::readStandInSettings(contentDir, sdkError);
    if (!sdkError.empty()) Log::warn(sdkError);
    // Headless there is no one at a browser: the review page is logged instead.
    sdks_ = std::make_unique<sdk::ServiceStandIns>(dataDir, contentDir, sdkSettings,
                                                   options.headless ? sdk::StoreReviewPage::Opener{} : platform::openUrl);
    ServiceSdks::install(&sdks_->table());

    systems_ = std::make_unique<EngineSystems>(*world_, *content_);

    // House ads: drawn when something draws the frame; headless no one presses close.
    const bool adsDrawn = replay_ ? replay_->setup.adsDrawn : !options.headless || !options.screenshot.empty();
    const bool adsCloseThemselves = replay_ ? replay_->setup.adsCloseThemselves : options.headless;
    ads_ = std::make_unique<HouseAdNetwork>(*world_, adsDrawn, adsCloseThemselves);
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
    // Serves scene changes during play, where errors can only be logged. The first scene is loaded
    // separately below, so that its errors reach the caller.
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
        // An explicit scene wins over a seed, a seed selects the last scene, and without either
        // the content names the start.
        int index = options.scene ? *options.scene : options.seed ? world_->sceneCount() - 1 : content_->startScene();
        if (index >= world_->sceneCount()) {
            error = "--scene " + std::to_string(index) + ": the scene list has " +
                    std::to_string(world_->sceneCount()) + " scenes (0 to " + std::to_string(world_->sceneCount() - 1) + ")";
            return false;
        }
        // Goes through its own builder instead of the scene loader so that the errors land in
        // sceneErrors.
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
    // Done after the scene has loaded, so the active index is known, and before the first frame,
    // so no frame is missing from the recording.
    if (!options.recordFile.empty()) {
        ReplaySetup setup;
        setup.program = SR_VERSION;
        std::string why;
        setup.content = contentVersion(contentDir, why);
        if (setup.content.empty()) return error = "--record: " + why, false;
        setup.scene = world_->activeSceneIndex();
        if (!options.sceneFile.empty()) {
            setup.scene = -1;
            setup.sceneFile = fs::absolute(options.sceneFile).lexically_normal().string();
            setup.sceneFileVersion = contentVersion(options.sceneFile, why);
            if (setup.sceneFileVersion.empty()) return error = "--record: " + why, false;
        }
        setup.seed = options.seed;
        // The size was set before the recorder began to listen, so it is stored here as the
        // starting value; later changes come as events.
        setup.width = world_->input().screenWidth();
        setup.height = world_->input().screenHeight();
        setup.dt = options.dt;
        setup.ads = options.ads;
        setup.adsDrawn = adsDrawn;
        setup.adsCloseThemselves = adsCloseThemselves;
        setup.localClock = localNow().time_since_epoch().count();
        setup.saves = std::move(savesAtStart);
        recorder_ = std::make_unique<ReplayRecorder>();
        if (!recorder_->open(options.recordFile, setup, error)) return false;
        // From here on input events reach the recorder. It is connected only after open succeeded,
        // so the destructor or finish has to disconnect it.
        world_->input().setTap(recorder_.get());
    }
    startTimes_.end("content");
    return true;
}

// Hands recorded events to the same calls live input uses, in their recorded order. It does not
// advance the game; that takes a call to frame.
void GameApp::feedReplayFrame(const ReplayFrame& f) {
    Input& in = world_->input();
    for (const ReplayEvent& e : f.events) {
        switch (e.kind) {
            case ReplayEvent::Kind::Down: in.pointerDown(e.pos); break;
            case ReplayEvent::Kind::Move: in.pointerMove(e.pos); break;
            case ReplayEvent::Kind::Up: in.pointerUp(e.pos); break;
            case ReplayEvent::Kind::KeyDown: in.keyDown(e.key); break;
            case ReplayEvent::Kind::KeyUp: in.keyUp(e.key); break;
            case ReplayEvent::Kind::Size: in.setScreenSize(e.size.x, e.size.y); break;
            case ReplayEvent::Kind::Stick: setStick(e.value); break;
            case ReplayEvent::Kind::Menu: setMenu(e.on); break;
            case ReplayEvent::Kind::Mute:
                // The event stores the state wanted, not a press, so a toggle is made only if the
                // state differs.
                if (e.on != muted_) toggleMute();
                break;
            case ReplayEvent::Kind::Pause: pause(e.on); break;
        }
    }
}

// Only the stick value is recorded. The pointer movement that steering makes of it comes about
// again in frame.
void GameApp::setStick(float x) {
    if (recorder_) recorder_->stick(x);
    steering_.setStick(x);
}

// Runs one step of dt seconds. The order is input, recording, steering, world, overlays, menu
// choice; moving the steering ahead of the recording would write its pointer events down and play
// them twice.
void GameApp::frame(float dt) {
    if (frames_ == 0) startTimes_.begin("first_frame");
    const uint64_t allocsBefore = allocationCount();
    // The first second of game time is left out, so loading and warming up do not distort the
    // allocation figures.
    const bool counted = world_->clock().time >= 1.0;
    // While this is set, pause, setMenu and toggleMute record nothing: a change made by the frame
    // itself happens again on replay.
    inFrame_ = true;
    noticeMenuGone();
    if (hasScript_) script_.feed(world_->clock().time, world_->input());
    // What reached the game is recorded; the steering keys' pointer is made again on replay.
    if (recorder_) {
        // Writes what has gathered since the last frame, then stops listening until the world has
        // run.
        recorder_->writeFrame(dt);
        world_->input().setTap(nullptr);
    }
    // Over the skin shop a steering press would land mid-screen on one of its items and choose
    // it: no new steer starts there (one under way is still let go).
    UIManager* hud = UIManager::Instance.get();
    const bool shopUp = hud && hud->ShopMenu && hud->ShopMenu->activeInHierarchy();
    // With the menu open no steering is fed at all. Over the shop it is fed only while a steer is
    // under way, so that one can end.
    if (!menuOpen() && (!shopUp || steering_.steering())) steering_.feed(world_->input(), dt);
    // Advances by dt even when the menu has set the time scale to zero.
    world_->clock().realTime += dt;
    auto t0 = std::chrono::steady_clock::now();
    world_->frame(dt);
    // Real time: the icon and the message go away under the pause overlay too.
    ageUi(muteIcon_, muteIconLeft_, dt);
    ageUi(notice_, noticeLeft_, dt);
    if (recorder_) world_->input().setTap(recorder_.get());
    // Checked a second time because the world's frame may have changed scenes and taken the
    // overlay along. runMenuAction then sees the true state and drops a choice made in a menu that
    // is gone.
    noticeMenuGone();
    runMenuAction();
    inFrame_ = false;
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
    if (frames_ == 1) {
        // Runs inside the first_frame span, so its work is included in that start time.
        if (finishFirstFrame_) finishFirstFrame_();
        startTimes_.end("first_frame");
    }
    if (counted) {
        const uint64_t allocs = allocationCount() - allocsBefore;
        allocTotal_ += allocs;
        allocMax_ = std::max(allocMax_, allocs);
        ++allocFrames_;
    }
}

void GameApp::pause(bool paused) {
    if (recorder_ && !inFrame_) recorder_->action(ReplayEvent::Kind::Pause, paused);
    world_->appPause(paused);
    systems_->pauseAudio(paused);
}

// Asking for the present state does nothing, so repeated calls cannot overwrite the saved time
// scale with zero.
void GameApp::setMenu(bool open) {
    if (open == menuOpen()) return;
    if (recorder_ && !inFrame_) recorder_->action(ReplayEvent::Kind::Menu, open);
    if (open) {
        std::string err;
        // Fetched before anything is changed, so a missing prefab leaves the game running and the
        // menu closed.
        PrefabRef prefab = content_->prefab("ui/pause_menu", &err);
        if (!prefab) {
            Log::error("pause overlay: " + err);
            return;
        }
        // Kept so that closing returns to whatever speed the game had, not simply to 1.
        menuSavedScale_ = world_->clock().timeScale;
        world_->clock().timeScale = 0.0f;
        systems_->pauseAudio(true);
        GameObject* menu = world_->instantiate(*prefab);
        // Its buttons need the pointer routed; a scene without UI of its own has no router.
        if (!world_->findObjectOfType<EventSystem>()) menu->addComponent<EventSystem>();
        menu_ = menu;
        menuOpen_ = true;
        menuAction_ = MenuAction::None;
        // The buttons only note what was pressed: it is done after the frame, outside the
        // pointer's event walk over the overlay.
        std::vector<Button*> buttons;
        menu->getComponentsInChildren<Button>(buttons, true);
        for (Button* b : buttons) {
            const std::string& name = b->gameObject().name();
            MenuAction a = name == "Resume" ? MenuAction::Resume
                           : name == "Mute" ? MenuAction::Mute
                           : name == "Fullscreen" ? MenuAction::Fullscreen
                           : name == "Quit" ? MenuAction::Quit
                                            : MenuAction::None;
            // Buttons with other names get no listener from here.
            if (a == MenuAction::None) continue;
            b->addListener([this, a] { menuAction_ = a; });
        }
        refreshMenuLabels();
    } else {
        world_->destroy(menu_.get());
        menu_ = nullptr;
        menuOpen_ = false;
        world_->clock().timeScale = menuSavedScale_;
        systems_->pauseAudio(false);
    }
}

void GameApp::toggleMute() {
    if (recorder_ && !inFrame_) recorder_->action(ReplayEvent::Kind::Mute, !muted_);
    setMuted(!muted_, true);
}

// Applies the state to the sound, the menu label and, if wanted, the icon. The three are updated
// together so that they cannot disagree.
void GameApp::setMuted(bool muted, bool showIcon) {
    muted_ = muted;
    systems_->muteAudio(muted_);
    refreshMenuLabels();
    if (!showIcon) return;
    // An icon still on screen is reused: its picture switches and its 1.5 seconds start again, so
    // quick toggling does not pile up icons.
    if (GameObject* icon = showUi("ui/mute_icon", muteIcon_)) {
        // The speaker with a cross when muted, with its sound waves when not.
        if (Transform* off = icon->transform().find("Badge/Off")) off->gameObject().setActive(muted_);
        if (Transform* on = icon->transform().find("Badge/On")) on->gameObject().setActive(!muted_);
        muteIconLeft_ = 1.5f;
    }
}

// A new text replaces the one on show and restarts the time, so there is at most one notice.
void GameApp::showNotice(const std::string& text, float seconds) {
    if (GameObject* n = showUi("ui/notice", notice_)) {
        if (Transform* label = n->transform().find("Band/Label"))
            if (auto* t = label->gameObject().getComponent<Text>()) t->setText(text);
        noticeLeft_ = seconds;
    }
}

// Returns what the slot already holds, or creates it from the named prefab. Null means the prefab
// could not be loaded; that is logged and the slot stays empty.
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

// Counts down only while something is shown, and clears the slot on removal so that the next
// showUi creates a new object.
void GameApp::ageUi(Handle<GameObject>& slot, float& left, float dt) {
    if (!slot) return;
    left -= dt;
    if (left > 0.0f) return;
    world_->destroy(slot.get());
    slot.reset();
}

void GameApp::noticeMenuGone() {
    // Open by the flag but with an empty handle means the overlay was destroyed without setMenu.
    // Otherwise the time scale would stay at zero with no button left to end the pause.
    if (!menuOpen_ || menu_) return;
    // The overlay went with its scene: the pause ends with it.
    menuOpen_ = false;
    world_->clock().timeScale = menuSavedScale_;
    systems_->pauseAudio(false);
}

void GameApp::runMenuAction() {
    // Taken and cleared in one step, so a press is carried out once even if its action closes the
    // menu.
    const MenuAction a = std::exchange(menuAction_, MenuAction::None);
    if (!menuOpen_) return;
    switch (a) {
        case MenuAction::None: break;
        case MenuAction::Resume: setMenu(false); break;
        case MenuAction::Mute: toggleMute(); break;
        // Fullscreen and quit only set a request here; quitting shows up through limitReached.
        case MenuAction::Fullscreen: fullscreenRequested_ = true; break;
        case MenuAction::Quit: quitRequested_ = true; break;
    }
}

// Does nothing while no menu is up, so callers need not check. setMenu calls it on opening, which
// is how the labels catch up with changes made meanwhile.
void GameApp::refreshMenuLabels() {
    GameObject* menu = menu_.get();
    if (!menu) return;
    auto label = [&](const char* button, const std::string& text) {
        if (Transform* t = menu->transform().find(std::string("Dim/Panel/") + button + "/Label"))
            if (Text* l = t->gameObject().getComponent<Text>()) l->setText(text);
    };
    label("Mute", muted_ ? "Sound: off" : "Sound: on");
    label("Fullscreen", fullscreenShown_ ? "Fullscreen: on" : "Fullscreen: off");
}

void GameApp::setFullscreenShown(bool on) {
    fullscreenShown_ = on;
    refreshMenuLabels();
}

void GameApp::setAudioOutput(bool device) { systems_->useAudioDevice(device); }

// Whichever limit comes first ends the run, and a quit request beats both.
bool GameApp::limitReached() const {
    if (quitRequested_) return true;
    if (options_.frames && frames_ >= *options_.frames) return true;
    // The tiny allowance makes up for rounding: 60 steps of 1/60 may add up to slightly less than
    // 1 and would otherwise cost an extra frame.
    if (options_.seconds && world_->clock().time + 1e-9 >= *options_.seconds) return true;
    return false;
}

// Means are guarded against zero frames. Parts added from outside are written after the game's own
// and replace entries of the same name, and the ad figures come last.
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
    if (nlohmann::json start = startTimes_.report(); !start.is_null()) r["start"] = std::move(start);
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

// The game is told to quit first, so whatever it does then is finished before the recording is
// closed and the report is read. If closing the recording fails, no report is written.
bool GameApp::finish(std::string& error) {
    world_->appQuit();
    if (recorder_) {
        world_->input().setTap(nullptr);
        if (!recorder_->finish(error)) return false;
    }
    if (options_.reportFile.empty()) return true;
    std::string text = report().dump(2) + "\n";
    // A single dash sends the report to standard output instead of a file.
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
