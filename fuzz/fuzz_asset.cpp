// One asset kind's loader (SR_FUZZ_KIND: texture, material, clip, controller, sound, sound
// event), fed the file as the content would read it: parsed as JSON, then loaded.
#include <nlohmann/json.hpp>

#include "engine/core/world.h"
#include "engine/data/content_files.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace sr;
    static auto content = fuzz::makeContent();
    static World world(fuzz::registry());
    nlohmann::json def;
    std::string error;
    if (!parseJsonText(std::string(reinterpret_cast<const char*>(data), size), def, error)) return 0;
    // An inline definition goes straight to the loader, never into the cache.
    if (!def.is_object()) def = nlohmann::json::object({{"comment", def}});
    LoadContext ctx(content.get(), &world);
    ctx.setFile("fuzz.json");
    ctx.dryRun = true;
    content->asset(SR_FUZZ_KIND, def, ctx, error);
    ctx.resolve();
    return 0;
}
