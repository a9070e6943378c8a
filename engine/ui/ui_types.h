#pragma once
// Registers the UI component types.

namespace sr {
class TypeRegistry;
void registerUiTypes(TypeRegistry& registry);
}  // namespace sr
