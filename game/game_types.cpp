#include "game/game_types.h"

namespace sr {
void registerGameTypes(TypeRegistry&) {}
}  // namespace sr
