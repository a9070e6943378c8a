// Every number of an asset has a range: out of it is an error naming the file, the key and the
// range, never an overflow, a crash or gigabytes asked for. The cases are the ones that broke.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/data/content.h"
#include "engine/anim/anim_types.h"
#include "engine/audio/audio_types.h"
#include "engine/render/render_types.h"
#include "engine/ui/ui_types.h"
#include "game/game_types.h"

namespace sr {
namespace {

namespace fs = std::filesystem;

// One broken asset and the error it must give. kind is what Content is asked for, folder is where
// the file has to lie for that kind, and def is the whole text of the file.
struct AssetCase {
    const char* name;
    const char* kind;
    const char* folder;
    const char* def;
    // Compared exactly. An empty path is the root of the document, as in clip_too_short_to_loop,
    // where each key time is in range and only their span of 1e-9 s is wrong. "-" stands for no
    // path at all: the message is then also looked for in the err string.
    const char* path;     // JSON path of the error
    const char* message;  // part of its message
    // Tests list by this name, not by a dump of the case's bytes.
    friend void PrintTo(const AssetCase& c, std::ostream* os) { *os << c.name; }
};

class AssetRanges : public ::testing::TestWithParam<AssetCase> {};

// Writes the definition as probe.json into a content folder of its own, loads it the way a real
// asset is loaded, and looks for one error that has the expected file, path and message together.
TEST_P(AssetRanges, OutOfRangeNamesFileKeyAndRange) {
    const AssetCase& c = GetParam();
    // The process id and the case name keep tests that run at the same time out of each other's
    // folders.
    fs::path root = fs::temp_directory_path() / ("sr_ranges_" + std::to_string(::getpid()) + "_" + c.name);
    // Process ids come round again, so a run that died could have left a folder of this name.
    fs::remove_all(root);
    fs::create_directories(root / c.folder);
    // The temporary stream closes at the end of the statement, so the file is complete before
    // Content looks for it.
    std::ofstream(root / c.folder / "probe.json") << c.def;
    TypeRegistry registry;
    registerUiTypes(registry);
    registerAnimTypes(registry);
    registerAudioTypes(registry);
    registerRenderTypes(registry);
    registerGameTypes(registry);
    // Rooted at the temp folder, so the probe is the only asset there and the shipped content
    // plays no part.
    Content content(root, registry);
    registerRenderAssets(content);
    registerAnimAssets(content);
    registerAudioAssets(content);
    LoadContext ctx(&content, nullptr);
    std::string err;
    // Errors come back in two places: the err string and the list in ctx. Both are gathered in
    // all, so a failing test prints everything that was reported.
    EXPECT_FALSE(content.asset(c.kind, "probe", ctx, err));
    std::string all = err + "\n";
    bool found = false;
    for (auto& e : ctx.errors()) {
        all += e.format() + "\n";
        // All three must match within the same error, or a right message under a wrong key could
        // pass. The file is matched by its end part, whatever root stands before it.
        if (e.file.find(std::string(c.folder) + "/probe.json") != std::string::npos && e.path == c.path &&
            e.message.find(c.message) != std::string::npos)
            found = true;
    }
    // Text that does not parse has no key to name, so only its message can be checked.
    if (std::string(c.path) == "-" && err.find(c.message) != std::string::npos) found = true;
    // Not fatal, so that the folder is still removed below when the case fails.
    EXPECT_TRUE(found) << all;
    fs::remove_all(root);
}

// The numbers fail in different ways. -3 is an ordinary value outside its range, and 1e30 is a
// valid double too big for an int. 1e300 is still finite as a double but becomes infinity as a
// float, hence "expected a finite number". 1e616 is too big even for a double, so the JSON parser
// itself refuses it and the case uses "-". In chord_note 440 is accepted and the path ends in /1,
// the index of the note at fault.
INSTANTIATE_TEST_SUITE_P(
    Assets, AssetRanges,
    ::testing::Values(
        // 31 octaves divided by zero (SIGFPE), 30 overflowed the lattice period.
        AssetCase{"noise_octaves", "texture", "textures", R"({"kind": "noise", "octaves": 31})", "/octaves",
                  "expected octaves from 1 to 12, got 31"},
        AssetCase{"checker_cells_past_int", "texture", "textures", R"({"kind": "checker", "cells": [1e30, 1]})", "/cells",
                  "expected cells of whole numbers from 1 to 4096 each way"},
        AssetCase{"texture_size", "texture", "textures", R"({"size": [8192, 8192]})", "/size",
                  "expected size of whole numbers from 1 to 4096"},
        AssetCase{"stripe_count", "texture", "textures", R"({"kind": "stripes", "count": -3})", "/count",
                  "expected count from 1 to 4096, got -3"},
        AssetCase{"noise_scale", "texture", "textures", R"({"kind": "noise", "scale": 1e9})", "/scale",
                  "expected scale from 0 to 1024"},
        // 480 GB of samples, and then an abort.
        AssetCase{"sound_sample_rate", "sound", "sounds",
                  R"({"sampleRate": 2000000000, "duration": 60, "layers": [{"kind": "noise"}]})", "/sampleRate",
                  "expected sampleRate from 8000 to 96000"},
        AssetCase{"layer_start_past_int", "sound", "sounds", R"({"layers": [{"start": 1e30}]})", "/layers/0/start",
                  "expected start from 0 to 60"},
        AssetCase{"layer_frequency", "sound", "sounds", R"({"layers": [{"freq": -5}]})", "/layers/0/freq",
                  "expected freq from 0 to 48000"},
        AssetCase{"chord_note", "sound", "sounds", R"({"layers": [{"kind": "chord", "freqs": [440, 1e38]}]})",
                  "/layers/0/freqs/1", "expected a frequency from 0 to 48000"},
        AssetCase{"envelope_sustain", "sound", "sounds", R"({"layers": [{"envelope": {"sustain": 2}}]})",
                  "/layers/0/envelope/sustain", "expected sustain from 0 to 1"},
        AssetCase{"sound_gain", "sound", "sounds", R"({"gain": 1e300, "layers": [{}]})", "/gain",
                  "expected a finite number"},
        AssetCase{"wav_absolute", "sound", "sounds", R"({"wav": "/dev/zero"})", "/wav", "is absolute"},
        AssetCase{"wav_leaving_the_folder", "sound", "sounds", R"({"wav": "../textures/x.wav"})", "/wav",
                  "leads out of its folder"},
        // Stored as infinity before.
        AssetCase{"material_float", "material", "materials", R"({"floats": {"_Glossiness": 1e300}})",
                  "/floats/_Glossiness", "expected a finite number"},
        AssetCase{"clip_key_time", "clip", "clips", R"({"tracks": [{"property": "localPosition.x", "keys": [[1e300, 0]]}]})",
                  "/tracks/0/keys/0", "with a time from 0 to 3600 seconds"},
        AssetCase{"clip_key_value", "clip", "clips", R"({"tracks": [{"property": "localPosition.x", "keys": [[0, 1e300]]}]})",
                  "/tracks/0/keys/0", "expected a finite number"},
        AssetCase{"clip_too_short_to_loop", "clip", "clips",
                  R"({"wrapMode": "Loop", "tracks": [{"property": "localPosition.x", "keys": [[0, 0], [1e-9, 1]]}]})", "",
                  "a clip lasts at least 0.001 s"},
        AssetCase{"controller_speed", "controller", "controllers", R"({"states": [{"name": "Run", "speed": 1e30}]})",
                  "/states/0/speed", "expected speed from -100 to 100"},
        AssetCase{"asset_number_past_double", "texture", "textures", R"({"seed": 1e616})", "-",
                  "invalid JSON at line 1, column"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sr
