// stackrunner map: loads a level as the game does (on a scratch save) and writes its whole track
// seen from above as a PNG.

#include <iostream>

#include "apps/stackrunner/game_app.h"
#include "apps/stackrunner/run_modes.h"
#include "apps/stackrunner/track_map.h"
#include "platform/gles/image_io.h"

namespace sr::app {

int runMapCommand(const Options& options) {
    Options o = options;
    o.headless = true;
    o.screenshot.clear();
    GameApp app;
    std::string error;
    if (!app.start(o, error)) {
        std::cerr << "stackrunner: " << error << (error.empty() || error.back() == '\n' ? "" : "\n");
        return 2;
    }
    TrackMap map = drawTrackMap(app.world());
    gles::Image image;
    image.width = map.width;
    image.height = map.height;
    image.rgba = std::move(map.rgba);
    if (!gles::writePng(o.png, image, error)) {
        std::cerr << "stackrunner: --png: " << error << "\n";
        return 2;
    }
    nlohmann::json line = map.counts;
    line["scene"] = app.world().activeSceneIndex();
    line["png"] = o.png;
    line["size"] = {map.width, map.height};
    std::cout << line.dump() << "\n";
    return 0;
}

}  // namespace sr::app
