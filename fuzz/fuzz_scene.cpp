// A scene file: read, parsed and built into a scratch world, as `validate` and the game do.
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace sr;
    static auto content = fuzz::makeContent();
    fuzz::writeFile(fuzz::scratchContent() / "scenes/fuzz.json", data, size);
    content->validateScene("scenes/fuzz.json");
    return 0;
}
