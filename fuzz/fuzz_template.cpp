// A template file: read, parsed and built on its own, and placed in a scene twice.
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace sr;
    namespace fs = std::filesystem;
    static const bool once = [] {
        const char* scene = R"({"objects": [{"template": "fuzz"}, {"template": "fuzz", "position": [0, 0, 5]}]})";
        fuzz::writeFile(fuzz::scratchContent() / "scenes/fuzz_holder.json", reinterpret_cast<const uint8_t*>(scene),
                        std::char_traits<char>::length(scene));
        return true;
    }();
    (void)once;
    fuzz::writeFile(fuzz::scratchContent() / "templates/fuzz.json", data, size);
    // Templates are cached by name: a fresh content for each input.
    auto content = fuzz::makeContent();
    content->validateTemplate("fuzz");
    content->validateScene("scenes/fuzz_holder.json");
    return 0;
}
