#include "game/game_types.h"

#include <nlohmann/json.hpp>

namespace sr {

void registerGameTypes(TypeRegistry&) {}

bool startGameServices(World&, const std::string&, std::string&) { return true; }

void fillGameReport(World&, nlohmann::json&) {}

}  // namespace sr
