#pragma once
// Registers the animation components (Animation, Animator) and the asset kinds "clip" and
// "controller".

namespace sr {
class TypeRegistry;
class Content;
void registerAnimTypes(TypeRegistry& registry);
void registerAnimAssets(Content& content);
}  // namespace sr
