#pragma once
// Registers the render-side component types and the asset kinds "texture" and "material".

namespace sr {
class TypeRegistry;
class Content;
void registerRenderTypes(TypeRegistry& registry);
void registerRenderAssets(Content& content);
}  // namespace sr
