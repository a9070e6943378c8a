/*
 * Gives the fuzz targets their surroundings: a per-process copy of the content folder, one
 * registry of types, and Content objects built from both. The folder and the registry are made on
 * first use and then shared, while each makeContent call reads the index afresh.
 */
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "apps/stackrunner/modules.h"
#include "engine/core/log.h"

namespace sr::fuzz {

namespace fs = std::filesystem;

const fs::path& scratchContent() {
    static const fs::path dir = [] {
        // The process id keeps parallel runs apart. The exit handler builds this name again
        // because atexit takes a function without captures, so both must stay the same.
        fs::path d = fs::temp_directory_path() / ("sr_fuzz_" + std::to_string(::getpid()));
        fs::remove_all(d);
        fs::create_directories(d);
        fs::copy(SR_CONTENT_DIR, d / "content", fs::copy_options::recursive);
        // Gone when the run ends, however many inputs it tried.
        std::atexit([] { std::error_code ec; fs::remove_all(fs::temp_directory_path() / ("sr_fuzz_" + std::to_string(::getpid())), ec); });
        // Errors are the expected outcome here; printing them would only slow the run.
        Log::addSink([](LogLevel, std::string_view) {});
        return d / "content";
    }();
    return dir;
}

const TypeRegistry& registry() {
    static const TypeRegistry r = [] {
        TypeRegistry reg;
        app::registerAllTypes(reg);
        return reg;
    }();
    return r;
}

std::unique_ptr<Content> makeContent() {
    auto c = std::make_unique<Content>(scratchContent(), registry());
    app::registerAllAssets(*c);
    std::vector<LoadError> errors;
    // Index errors are collected and dropped; the caller still gets its Content.
    c->loadIndex(errors);
    return c;
}

void writeFile(const fs::path& file, const uint8_t* data, size_t size) {
    fs::create_directories(file.parent_path());
    // Truncation matters because inputs reuse one path: a 10-byte input after a 50-byte one must
    // not keep the old tail. The stream closes on return, before the caller has the file read.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

}  // namespace sr::fuzz
