// Registration of the render-side components, the frame-time systems and sky lookup.
#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/data/content.h"
#include "engine/data/type_builder.h"
#include "engine/render/camera.h"
#include "engine/render/effects_system.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particles.h"
#include "engine/render/render_types.h"
#include "engine/render/scene_settings.h"
#include "engine/render/trail.h"

namespace sr {

void MeshRenderer::reflect(TypeRegistry& r) {
    TypeBuilder<MeshRenderer>(r, "MeshRenderer").field("mesh", &MeshRenderer::mesh).field("material", &MeshRenderer::material);
}

void Light::reflect(TypeRegistry& r) {
    TypeBuilder<Light>(r, "Light")
        .field("kind", &Light::kind)
        .field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("range", &Light::range);
}

void Camera::reflect(TypeRegistry& r) {
    TypeBuilder<Camera>(r, "Camera")
        .field("fieldOfView", &Camera::fieldOfView)
        .field("near", &Camera::near)
        .field("far", &Camera::far)
        .field("clear", &Camera::clear)
        .field("clearColor", &Camera::clearColor);
}

// Starts from the component's own three colours and lets the material replace just those it has,
// so a material with only "_TopColor" still takes its horizon and bottom from here. Without a
// material the texture is left unset and the gradient is drawn.
render::Sky SceneSettings::sky() const {
    render::Sky s;
    s.top = skyTop;
    s.horizon = skyHorizon;
    s.bottom = skyBottom;
    if (skyMaterial) {
        if (skyMaterial->hasColor("_TopColor")) s.top = skyMaterial->getColor("_TopColor");
        if (skyMaterial->hasColor("_HorizonColor")) s.horizon = skyMaterial->getColor("_HorizonColor");
        if (skyMaterial->hasColor("_BottomColor")) s.bottom = skyMaterial->getColor("_BottomColor");
        s.texture = skyMaterial->getTexture("_MainTex");
    }
    return s;
}

void SceneSettings::reflect(TypeRegistry& r) {
    TypeBuilder<SceneSettings>(r, "SceneSettings")
        .field("skyTop", &SceneSettings::skyTop)
        .field("skyHorizon", &SceneSettings::skyHorizon)
        .field("skyBottom", &SceneSettings::skyBottom)
        .field("skyMaterial", &SceneSettings::skyMaterial)
        .field("ambient", &SceneSettings::ambient)
        .field("fog", &SceneSettings::fog)
        .field("fogColor", &SceneSettings::fogColor)
        .field("fogStart", &SceneSettings::fogStart)
        .field("fogEnd", &SceneSettings::fogEnd);
}

void TrailRenderer::reflect(TypeRegistry& r) {
    TypeBuilder<TrailRenderer>(r, "TrailRenderer")
        .field("time", &TrailRenderer::time)
        .field("width", &TrailRenderer::width)
        .field("startColor", &TrailRenderer::startColor)
        .field("endColor", &TrailRenderer::endColor)
        .field("minVertexDistance", &TrailRenderer::minVertexDistance)
        .field("emitting", &TrailRenderer::emitting)
        .op("Clear", &TrailRenderer::clear);
}

// The culled flag and cullMark are not registered, because the view culling writes them at run
// time. Play and Stop go through the wrappers without arguments: both include child emitters, and
// Stop lets live particles fade out.
void ParticleEmitter::reflect(TypeRegistry& r) {
    TypeBuilder<ParticleEmitter>(r, "ParticleEmitter")
        .field("duration", &ParticleEmitter::duration)
        .field("looping", &ParticleEmitter::looping)
        .field("cullingMode", &ParticleEmitter::cullingMode)
        .field("playOnAwake", &ParticleEmitter::playOnAwake)
        .field("startLifetime", &ParticleEmitter::startLifetime)
        .field("startSpeed", &ParticleEmitter::startSpeed)
        .field("startSize", &ParticleEmitter::startSize)
        .field("startColor", &ParticleEmitter::startColor)
        .field("gravity", &ParticleEmitter::gravity)
        .field("rateOverTime", &ParticleEmitter::rateOverTime)
        .field("bursts", &ParticleEmitter::bursts)
        .field("shape", &ParticleEmitter::shape)
        .field("shapeRadius", &ParticleEmitter::shapeRadius)
        .field("shapeAngle", &ParticleEmitter::shapeAngle)
        .field("shapeSize", &ParticleEmitter::shapeSize)
        .field("simulationSpace", &ParticleEmitter::simulationSpace)
        .field("maxParticles", &ParticleEmitter::maxParticles)
        .field("sizeOverLifetime", &ParticleEmitter::sizeOverLifetime)
        .field("colorOverLifetime", &ParticleEmitter::colorOverLifetime)
        .op("Play", &ParticleEmitter::Play)
        .op("Stop", &ParticleEmitter::Stop);
}

// Both lists get the same room because animate() swaps them every frame, so each in turn is the
// one that wake() appends to.
EffectsSystem::EffectsSystem() {
    live_.reserve(512);
    next_.reserve(512);
}

// The live_ flag mirrors membership of the list, so waking an emitter twice adds one entry and it
// is not stepped twice a frame. Code that drops an entry must reset the flag, or later wakes are
// ignored.
void EffectsSystem::wake(ParticleEmitter& e) {
    if (e.live_) return;
    e.live_ = true;
    live_.emplace_back(&e);
}

void EffectsSystem::animate(World& world, float dt) {
    const double now = world.clock().time;
    if (!scanned_) {
        // Emitters that played before this system was added.
        scanned_ = true;
        for (ParticleEmitter* e : world.enabledComponentsOfType<ParticleEmitter>())
            if (e->isAlive()) wake(*e);
    }
    // After last frame's swap this holds the older list; clearing it keeps its capacity.
    next_.clear();
    // By index: an emitter woken during the walk joins at the end and steps from the next frame.
    const size_t n = live_.size();
    for (size_t i = 0; i < n; ++i) {
        // The raw pointer stays good even if a wake during simulate() makes live_ reallocate,
        // since it points at the component and not at the list entry.
        ParticleEmitter* e = live_[i].get();
        if (!e) continue;
        // A waiting emitter is frozen rather than caught up: once woken it gets only the current
        // frame's dt, whatever time has passed.
        const bool waits = e->culled && e->looping && e->cullingMode == ParticleCulling::Automatic;
        if (e->destroyRequested() || waits || !e->isActiveAndEnabled()) {
            e->live_ = false;  // woken again by a play, an emit, the view or being switched on
            continue;
        }
        e->simulate(dt);
        // Tested after the step, which may have ended the last particle. isAlive() is used because
        // isPlaying() is already false for a stopped emitter whose particles are still fading.
        if (!e->isAlive()) {
            e->live_ = false;
            continue;
        }
        next_.push_back(live_[i]);
    }
    // Carries over what was woken during the walk. With n = 3, an emitter woken meanwhile sits at
    // index 3, which the loop above never reaches; losing it here would leave its live_ flag set
    // and block later wakes.
    for (size_t i = n; i < live_.size(); ++i) next_.push_back(live_[i]);
    live_.swap(next_);
    // Trails have no wake list: every enabled one is sampled, even when not emitting, because
    // sample() is also what drops its expired points.
    for (TrailRenderer* t : world.enabledComponentsOfType<TrailRenderer>())
        if (!t->destroyRequested()) t->sample(now);
}

}  // namespace sr
