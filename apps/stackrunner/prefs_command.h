#pragma once
// `stackrunner prefs`: look at and edit the saved progress in a data folder.
//
//   prefs                       every key with its value decoded (arrays as lists, booleans as
//                               true/false, dates checked), then the game's keys that are absent
//   prefs set KEY int:N         set an integer (signed 32-bit)
//   prefs set KEY text:S        set a text (S verbatim, may be empty)
//   prefs unset KEY             delete one key
//   prefs clear                 delete every key
//
// args are the words after "prefs" (a leading "prefs" is skipped too); "--data-dir DIR" among
// them overrides dataDir. Returns 0 on success, 2 on bad arguments (with usage on err), 1 when
// the store could not write.

#include <ostream>
#include <string>
#include <vector>

namespace sr {

int runPrefsCommand(const std::vector<std::string>& args, const std::string& dataDir, std::ostream& out,
                    std::ostream& err);

}  // namespace sr
