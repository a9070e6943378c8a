#pragma once
// Shared by the fuzz targets: a scratch copy of the shipped content (so that templates and assets
// a fuzzed file names resolve), registered with every type and asset kind the program knows.

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/type_registry.h"
#include "engine/data/content.h"

namespace sr::fuzz {

// The scratch content folder, made once per process.
const std::filesystem::path& scratchContent();
const TypeRegistry& registry();
// A fresh Content over the scratch folder with every asset kind registered.
std::unique_ptr<Content> makeContent();
// Writes bytes to a file under the scratch folder, replacing it.
void writeFile(const std::filesystem::path& file, const uint8_t* data, size_t size);

}  // namespace sr::fuzz
