// A sound's "wav" file.
#include "engine/audio/audio_clip.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace sr;
    static const auto file = fuzz::scratchContent() / "sounds/fuzz.wav";
    fuzz::writeFile(file, data, size);
    AudioClip clip;
    std::string error;
    if (loadWav(file.string(), clip, error)) {
        // What the mixer does with it.
        (void)clip.peak();
        (void)clip.toS16();
    }
    return 0;
}
