// The saved-value decoders: Base64 and the integer-array text form ("PCubes"). What decodes
// must encode back to the same text: the form is strict, so a value never changes on a resave.
#include <cstdlib>

#include "engine/prefs/base64.h"
#include "engine/prefs/prefs_values.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace sr;
    static const bool quiet = (fuzz::scratchContent(), true);
    (void)quiet;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto bytes = base64Decode(text))
        if (base64Encode(*bytes) != text) std::abort();
    if (auto values = decodeIntArray(text, "PCubes"))
        if (encodeIntArray(*values) != text) std::abort();
    return 0;
}
