#pragma once
namespace sr {
class TypeRegistry;
// Registers every behaviour of the game with its fields and named operations.
void registerGameTypes(TypeRegistry& registry);
}  // namespace sr
