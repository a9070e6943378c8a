#pragma once
// The systems a world runs the presentation model with. Each module registers its own types
// (register<Module>Types / register<Module>Assets in <module>_types.h).
//
//   PresentationSystems systems;           // animation, effects, audio
//   systems.addTo(world);
//   ... each frame, in a System::render: buildRenderList(world, list);

#include "engine/anim/animation_system.h"
#include "engine/audio/audio_system.h"
#include "engine/render/debug_draw.h"
#include "engine/render/effects_system.h"
#include "engine/render/render_extract.h"
#include "engine/render/view_culling.h"

namespace sr {

struct PresentationSystems {
    ViewCulling view;  // first: the others read what it decides
    AnimationSystem animation;
    EffectsSystem effects;
    AudioSystem audio;
    DebugDraw debugDraw;

    void addTo(World& world);
    void removeFrom(World& world);
};

}  // namespace sr
