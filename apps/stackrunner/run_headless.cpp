#include <iostream>

#include "apps/stackrunner/game_app.h"
#include "apps/stackrunner/run_modes.h"

namespace sr::app {

int runHeadless(const Options& options) {
    if (!options.frames && !options.seconds) {
        std::cerr << "stackrunner: --headless needs --frames N or --seconds S\n";
        return 2;
    }
    GameApp app;
    std::string error;
    if (!app.start(options, error)) {
        std::cerr << "stackrunner: " << error << (error.empty() || error.back() == '\n' ? "" : "\n");
        return 2;
    }
    const float dt = float(options.dt.value_or(1.0 / 60.0));
    while (!app.limitReached()) app.frame(dt);
    if (!app.finish(error)) {
        std::cerr << "stackrunner: " << error << "\n";
        return 2;
    }
    return 0;
}

}  // namespace sr::app
