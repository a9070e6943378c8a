/*
 * Gives the registry the reflected AudioSource type, and the content store a loader for "sound"
 * definitions under "sounds".
 */
#include "engine/audio/audio_types.h"

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/data/content.h"

namespace sr {

void registerAudioTypes(TypeRegistry& r) { AudioSource::reflect(r); }

void registerAudioAssets(Content& content) { content.registerAssetKind(AudioClip::kAssetKind, "sounds", loadSoundAsset); }

}  // namespace sr
