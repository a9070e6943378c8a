// The --input timeline, loaded and played into the input state.
#include "apps/stackrunner/input_script.h"
#include "engine/core/input.h"
#include "fuzz/fuzz_support.h"

// Writes the input bytes to a scratch file, loads it as a script and, if that succeeds, feeds 200
// frames at 60 per second, about 3.3 seconds, into a fresh Input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace sr;
    static const auto file = fuzz::scratchContent().parent_path() / "input.json";
    fuzz::writeFile(file, data, size);
    app::InputScript script;
    std::string error;
    if (!script.load(file.string(), error)) return 0;
    Input input;
    input.setScreenSize(1080, 1920);
    for (int frame = 0; frame < 200; ++frame) {
        input.beginFrame();
        script.feed(frame / 60.0, input);
    }
    return 0;
}
