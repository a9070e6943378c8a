// The stackrunner program: the game in a window, the headless runner, and the content and
// saves tools.

#include <iostream>
#include <string>
#include <vector>

#include "apps/stackrunner/game_app.h"
#include "apps/stackrunner/options.h"
#include "apps/stackrunner/run_modes.h"
#include "engine/core/log.h"
#include "engine/data/content.h"
#include "engine/physics/physics_world.h"
#include "apps/stackrunner/prefs_command.h"
#include "platform/sdk/service_standins.h"

using namespace sr;
using namespace sr::app;

namespace {

int validateCommand(const Options& o) {
    std::string dir = o.commandArgs.empty() ? (o.contentDir.empty() ? defaultContentDir() : o.contentDir)
                                            : o.commandArgs[0];
    if (dir.empty()) {
        std::cerr << "stackrunner: validate needs a folder, got an empty name\n";
        return 2;
    }
    if (o.commandArgs.size() > 1) {
        std::cerr << "validate takes one folder, got " << o.commandArgs.size() << "\n";
        return 2;
    }
    TypeRegistry registry;
    registerAllTypes(registry);
    Content content(dir, registry);
    registerAllAssets(content);
    auto errors = content.validateAll();
    // The physics settings beside the layer names: gravity and the collision matrix.
    for (auto& e : PhysicsWorld::checkSettings(content.layerFile(), content.displayPath(content.root() / "layers.json")))
        errors.push_back(e);
    for (auto& e : errors) std::cerr << e.format() << "\n";
    if (!errors.empty()) {
        std::cerr << errors.size() << (errors.size() == 1 ? " error" : " errors") << " in " << dir << "\n";
        return 2;
    }
    std::cout << "content OK: " << content.scenes().size() << " scenes, " << content.templateNames().size()
              << " templates in " << dir << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    Options o;
    std::string error;
    if (!parseOptions(args, o, error)) {
        std::cerr << "stackrunner: " << error << "\n";
        return 2;
    }
    if (o.help) {
        std::cout << usageText();
        return 0;
    }
    if (o.command == "validate") return validateCommand(o);
    if (o.command == "prefs") {
        return runPrefsCommand(o.commandArgs, o.dataDir.empty() ? defaultDataDir() : o.dataDir, std::cout, std::cerr);
    }
    if (o.command == "notifications") {
        std::string contentDir = o.contentDir.empty() ? defaultContentDir() : o.contentDir;
        return sdk::listNotifications(o.dataDir.empty() ? defaultDataDir() : o.dataDir,
                                      sdk::ServiceStandIns::iconDir(contentDir), systemLocalNow(), std::cout, std::cerr);
    }
    if (o.headless && o.screenshot.empty()) return runHeadless(o);
    return runWindowed(o);
}
