// The saved-value decoders: Base64 and the integer-array text form ("PCubes"). What decodes
// must survive a resave: encoded again, it decodes to the same bytes and values. (The text may
// differ: like other readers, the decoder ignores the unused bits of the last character.)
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
        if (base64Decode(base64Encode(*bytes)) != bytes) std::abort();
    if (auto values = decodeIntArray(text, "PCubes"))
        if (decodeIntArray(encodeIntArray(*values), "PCubes") != values) std::abort();
    return 0;
}
