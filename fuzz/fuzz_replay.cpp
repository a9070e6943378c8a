// A --replay file, read whole.
#include "apps/stackrunner/replay.h"
#include "fuzz/fuzz_support.h"

// Passes each input to the replay reader by way of a file, as the reader takes a path. Its result
// and error text go unused, so a malformed replay is a normal outcome.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace sr;
    // Placed beside the content copy, not inside it, so it goes away with the scratch folder.
    static const auto file = fuzz::scratchContent().parent_path() / "run.jsonl";
    fuzz::writeFile(file, data, size);
    app::Replay replay;
    std::string error;
    app::readReplay(file.string(), replay, error);
    return 0;
}
