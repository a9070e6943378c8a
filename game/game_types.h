#pragma once
// The game's side of the program: its types, its services and its lines in the run report.

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace sr {
class TypeRegistry;
class World;

// Registers every behaviour of the game with its fields and named operations.
void registerGameTypes(TypeRegistry& registry);
class Content;
void registerGameAssets(Content& content);

// What the game keeps outside the scenes for one run of the program: the saved progress in
// `dataDir`, installed for the game's static accessors while this lives.
class GameServices {
public:
    GameServices(const GameServices&) = delete;
    GameServices& operator=(const GameServices&) = delete;
    ~GameServices();
    // Null with a message when the services cannot start.
    static std::unique_ptr<GameServices> start(World& world, const std::string& dataDir, std::string& error);

private:
    GameServices() = default;
    struct State;
    std::unique_ptr<State> state_;
};
// Adds the game's figures to the run report.
void fillGameReport(World& world, nlohmann::json& report);
}  // namespace sr
