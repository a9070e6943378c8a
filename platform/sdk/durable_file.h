#pragma once
// Writes that survive a crash or power loss: appends synced to disk, and whole-file replacement
// through a synced temporary file renamed over the old one.

#include <filesystem>
#include <string>

namespace sr::sdk {

bool appendDurably(const std::filesystem::path& file, const std::string& bytes, std::string& error);
bool replaceDurably(const std::filesystem::path& file, const std::string& bytes, std::string& error);
// The whole file; false when it cannot be read (a missing file reads as empty and true).
bool readWhole(const std::filesystem::path& file, std::string& out, std::string& error);

}  // namespace sr::sdk
