#pragma once
// The game's side of the program: its types, its services and its lines in the run report.

#include <string>

#include <nlohmann/json_fwd.hpp>

namespace sr {
class TypeRegistry;
class World;

// Registers every behaviour of the game with its fields and named operations.
void registerGameTypes(TypeRegistry& registry);
// Opens what the game keeps outside the scenes (saved progress in `dataDir`). False with a
// message when that cannot be done.
bool startGameServices(World& world, const std::string& dataDir, std::string& error);
// Adds the game's figures to the run report.
void fillGameReport(World& world, nlohmann::json& report);
}  // namespace sr
