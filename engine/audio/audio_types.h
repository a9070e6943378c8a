#pragma once
// Registers the audio component (AudioSource) and the asset kind "sound".

namespace sr {
class TypeRegistry;
class Content;
void registerAudioTypes(TypeRegistry& registry);
void registerAudioAssets(Content& content);
}  // namespace sr
