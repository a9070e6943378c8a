#pragma once
// Reading content files without trusting them: a path from a content file stays inside the
// content folder (after symlinks), only regular files are read (never a FIFO or a device), a
// file is read up to a bound, and a JSON file that does not parse is an error naming the line
// and column, never an exception and never an echo of the file's bytes.

#include <cstdint>
#include <filesystem>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace sr {

// Larger than any scene, template or asset the game needs; the bound keeps a stray file from
// filling memory.
inline constexpr std::uintmax_t kMaxContentFileBytes = 16u << 20;
// What any one asset (a texture's pixels, a sound's samples) may allocate.
inline constexpr std::uint64_t kMaxAssetBytes = 64u << 20;
// Deeper JSON than any content needs would only overflow the stack in the recursive parts of
// the JSON library (copies, comparisons, printing).
inline constexpr int kMaxJsonDepth = 512;

// Reads a whole regular file of at most maxBytes into out.
bool readFileBounded(const std::filesystem::path& file, std::uintmax_t maxBytes, std::string& out,
                     std::string& error);

// Parses JSON text; on failure `error` is "invalid JSON at line L, column C: what was wrong".
bool parseJsonText(const std::string& text, nlohmann::json& out, std::string& error);

// The file `relative` names under `root`: refused when it is empty, absolute, uses "..", leads
// out of root through a symlink, does not exist or is not a regular file.
bool confinedPath(const std::filesystem::path& root, const std::string& relative, std::filesystem::path& out,
                  std::string& error);

}  // namespace sr
