#pragma once
// ParticleEmitter: camera-facing particles simulated on the CPU, deterministic from the world's
// random (each play() seeds the emitter from it).
//
// An emission cycle lasts `duration` seconds and repeats when `looping`; particles are emitted at
// `rateOverTime` per second and in `bursts` at set times of the cycle, up to `maxParticles` alive.
// Each starts on the `shape` (a sphere of `shapeRadius`, a cone of `shapeAngle` about the
// emitter's forward axis with a base of `shapeRadius`, or a box of `shapeSize`) moving outwards
// (sphere, cone) or forwards (box) at `startSpeed`, falls by `gravity` (units/s^2), and lives
// `startLifetime` seconds; size and colour follow the curves over its life (0..1).
// In local simulation space particles move with the emitter; in world space they stay behind.

#include <vector>

#include <glm/glm.hpp>

#include "engine/data/curve.h"
#include "engine/core/component.h"
#include "engine/core/cull_mark.h"
#include "engine/core/random.h"
#include "engine/core/color.h"
#include "engine/data/field_codec_fwd.h"
#include "engine/render/render_list.h"

namespace sr {

enum class EmitterShape { Sphere, Cone, Box };
template <>
struct EnumNames<EmitterShape> {
    static constexpr const char* names[] = {"Sphere", "Cone", "Box"};
};
enum class SimulationSpace { Local, World };
template <>
struct EnumNames<SimulationSpace> {
    static constexpr const char* names[] = {"Local", "World"};
};

struct ParticleBurst {
    float time = 0.0f;
    int count = 10;
};
template <>
struct FieldCodec<ParticleBurst> {
    static std::string name() { return "burst {time, count}"; }
    static bool read(JsonIn j, ParticleBurst& v, LoadContext&, std::string& err);
    static void write(const ParticleBurst& v, JsonOut j);
};

// Automatic: a looping effect waits while out of the main camera's view (one that plays once
// always finishes); AlwaysSimulate never waits.
enum class ParticleCulling { Automatic, AlwaysSimulate };
template <>
struct EnumNames<ParticleCulling> {
    static constexpr const char* names[] = {"Automatic", "AlwaysSimulate"};
};

class ParticleEmitter : public Component {
public:
    float duration = 5.0f;
    bool looping = true;
    bool playOnAwake = true;
    float startLifetime = 5.0f;
    float startSpeed = 5.0f;
    float startSize = 1.0f;
    Color startColor;
    float gravity = 0.0f;
    float rateOverTime = 10.0f;
    std::vector<ParticleBurst> bursts;
    EmitterShape shape = EmitterShape::Cone;
    float shapeRadius = 1.0f;
    float shapeAngle = 25.0f;
    glm::vec3 shapeSize{1.0f};
    SimulationSpace simulationSpace = SimulationSpace::Local;
    int maxParticles = 1000;
    ParticleCulling cullingMode = ParticleCulling::Automatic;
    bool culled = false;  // set each frame by the view culling
    CullMark cullMark;     // the view culling's
    AnimationCurve sizeOverLifetime;  // empty: constant 1
    Gradient colorOverLifetime;       // empty: white

    // Starts (or restarts, if it had stopped) emission; with children, every emitter below too.
    void play(bool withChildren = true);
    // Stops emitting; live particles fade out on their own unless `clear`.
    void stop(bool withChildren = true, bool clear = false);
    void clear(bool withChildren = true);
    // Emitting, or with particles still alive from the current play.
    bool isPlaying() const { return emitting_ || (!stopped_ && !particles_.empty()); }
    bool isEmitting() const { return emitting_; }
    bool isAlive() const { return emitting_ || !particles_.empty(); }
    size_t particleCount() const { return particles_.size(); }
    // Emits n particles now.
    void emit(int n);

    // Called by the EffectsSystem once a frame with the scaled frame time.
    void simulate(float dt);
    void draw(std::vector<render::ParticleDraw>& out) const;

    void awake() override;
    void onEnable() override;
    unsigned frameCallbacks() const override { return 0; }
    // Into the effects system's walk (see EffectsSystem::wake): a play, an emit and the view
    // culling call it.
    void wake();
    static void reflect(TypeRegistry& r);

    void Play() { play(true); }
    void Stop() { stop(true, false); }

private:
    struct Particle {
        glm::vec3 position;  // emitter space (Local) or world space (World)
        glm::vec3 velocity;
        float age;
        float lifetime;
        float size;
        glm::vec4 color;
    };
    void emitOne();
    void forEachEmitter(bool withChildren, void (*fn)(ParticleEmitter&));

    std::vector<Particle> particles_;
    Random rng_;
    double cycleTime_ = 0.0;
    float emitCarry_ = 0.0f;
    bool emitting_ = false;
    bool stopped_ = true;
    bool freshCycle_ = false;  // bursts at time 0 are still due
    friend class EffectsSystem;
    bool live_ = false;  // in the effects system's walk
};

}  // namespace sr
