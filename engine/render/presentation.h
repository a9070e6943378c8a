#pragma once
// The presentation model in one place: its component types, its asset kinds, and the systems a
// world runs it with.
//
//   registerPresentationTypes(registry);   // UI, animation, audio, render components
//   registerPresentationAssets(content);   // texture, material, clip, controller, sound
//   PresentationSystems systems;           // animation, effects, audio
//   systems.addTo(world);
//   ... each frame, in a System::render: buildRenderList(world, list);

#include "engine/anim/animation_system.h"
#include "engine/audio/audio_system.h"
#include "engine/render/effects_system.h"
#include "engine/render/render_extract.h"

namespace sr {

class Content;
class TypeRegistry;

void registerPresentationTypes(TypeRegistry& registry);
void registerPresentationAssets(Content& content);

struct PresentationSystems {
    AnimationSystem animation;
    EffectsSystem effects;
    AudioSystem audio;

    void addTo(World& world);
    void removeFrom(World& world);
};

}  // namespace sr
