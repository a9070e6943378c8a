// The stackrunner program: the game in a window, the headless runner, and the content and
// saves tools.

#include <iostream>
#include <string>
#include <vector>

#include "apps/stackrunner/bot.h"
#include "apps/stackrunner/game_app.h"
#include "apps/stackrunner/options.h"
#include "apps/stackrunner/run_modes.h"
#include "engine/core/log.h"
#include "engine/audio/audio_clip.h"
#include "engine/data/content.h"
#include "engine/data/content_files.h"
#include "engine/physics/physics_world.h"
#include "apps/stackrunner/prefs_command.h"
#include "engine/prefs/prefs_store.h"
#include "platform/sdk/service_standins.h"
#include "platform/sdl/pref_path.h"
#include "platform/sdl/start_clock.h"

using namespace sr;
using namespace sr::app;

namespace {

// The content files that are neither scenes, templates nor assets, checked by what reads them.
void registerContentFileChecks(Content& content) {
    content.registerFileCheck("sounds/*.wav", [](const std::filesystem::path& f) {
        AudioClip clip;
        std::string error;
        return loadWav(f.string(), clip, error) ? std::string() : error;
    });
    // The SDK settings and the two notification icons have their own check (checkServiceContent,
    // below); other images in icons/ are checked here.
    content.registerFileCheck("sdk.json", [](const std::filesystem::path&) { return std::string(); });
    content.registerFileCheck("icons/*.png", [](const std::filesystem::path& f) {
        const std::string name = f.filename().string();
        if (name == "icon_0.png" || name == "icon_1.png") return std::string();
        std::string bytes, error;
        if (!readFileBounded(f, kMaxContentFileBytes, bytes, error)) return error;
        if (bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return std::string("not a PNG image");
        return std::string();
    });
}

int validateCommand(const Options& o) {
    std::string dir = o.commandArgs.empty() ? (o.contentDir.empty() ? defaultContentDir() : o.contentDir)
                                            : o.commandArgs[0];
    if (dir.empty()) {
        std::cerr << "stackrunner: " << (o.commandArgs.empty() ? contentNotFound() : "validate needs a folder, got an empty name") << "\n";
        return 2;
    }
    if (o.commandArgs.size() > 1) {
        std::cerr << "stackrunner: validate takes one folder, got " << o.commandArgs.size() << "\n";
        return 2;
    }
    TypeRegistry registry;
    registerAllTypes(registry);
    Content content(dir, registry);
    registerAllAssets(content);
    registerContentFileChecks(content);
    auto errors = content.validateAll();
    // The physics settings beside the layer names: gravity and the collision matrix.
    for (auto& e : PhysicsWorld::checkSettings(content.layerFile(), content.displayPath(content.root() / "layers.json")))
        errors.push_back(e);
    // The SDK stand-ins' settings and the notification icons beside the scenes.
    for (auto& e : sdk::checkServiceContent(dir)) errors.push_back(e);
    for (auto& e : errors) std::cerr << "stackrunner: " << e.format() << "\n";
    if (!errors.empty()) {
        std::cerr << "stackrunner: " << errors.size() << (errors.size() == 1 ? " error" : " errors") << " in " << dir << "\n";
        return 2;
    }
    std::cout << "content OK: " << content.scenes().size() << " scenes, " << content.templateNames().size()
              << " templates in " << dir << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    platform::noteMainEntry();  // the cold start's figures count from the process's start
    std::vector<std::string> args(argv + 1, argv + argc);
    // The bot and the level report take their own arguments.
    if (!args.empty() && args[0] == "bot") return runBotCommand({args.begin() + 1, args.end()}, std::cout, std::cerr);
    Options o;
    std::string error;
    if (!parseOptions(args, o, error)) {
        std::cerr << "stackrunner: " << error << "\n";
        return 2;
    }
    if (o.version) {
        std::cout << "stackrunner " << SR_VERSION << "\n"
                  << "SDL " << platform::sdlVersion() << ", Bullet " << PhysicsWorld::libraryVersion() << ", SQLite "
                  << PrefsStore::libraryVersion() << "\n";
        return 0;
    }
    // "help", "help COMMAND" and "COMMAND --help".
    if (o.command == "help" || o.help) {
        std::string name = o.command == "help" ? (o.commandArgs.empty() ? "" : o.commandArgs[0]) : o.command;
        if (name == "bot") return runBotCommand({"--help"}, std::cout, std::cerr);
        const char* text = name.empty() || (o.help && name == "run") ? nullptr : commandHelpText(name);
        std::cout << (text ? text : usageText());
        return 0;
    }
    if (o.command == "validate") return validateCommand(o);
    if (o.command == "map") return runMapCommand(o);
    if (o.command == "prefs") {
        return runPrefsCommand(o.commandArgs, o.dataDir.empty() ? defaultDataDir() : o.dataDir, std::cout, std::cerr);
    }
    if (o.command == "notifications") {
        std::string contentDir = o.contentDir.empty() ? defaultContentDir() : o.contentDir;
        if (contentDir.empty()) {
            std::cerr << "stackrunner: " << contentNotFound() << "\n";
            return 2;
        }
        return sdk::listNotifications(o.dataDir.empty() ? defaultDataDir() : o.dataDir,
                                      sdk::ServiceStandIns::iconDir(contentDir), systemLocalNow(), std::cout, std::cerr);
    }
#if SR_WEB
    return runWeb(o);
#endif
    if (!o.replayFile.empty()) return o.screenshot.empty() ? runReplay(o) : runReplayPicture(o);
    if (o.headless && o.screenshot.empty()) return runHeadless(o);
    return runWindowed(o);
}
