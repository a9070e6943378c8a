#pragma once
// Objects along the track that react when the player passes: a magnet pickup that pulls loose
// cubes in for a while, turn points, checkpoint flags and the end of the measured track.

#include <memory>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace sr {

class Animation;
class Collider;
class HyperAudioEvent;
class ParticleEmitter;
class TypeRegistry;

// Picked up, it rides two units behind the stack and, for Duration seconds, sets every loose
// cube entering its pull volume flying to the player.
class Magnet : public Component {
public:
    float Duration = 5.0f;
    Handle<Collider> Col;  // the pull volume; on only while active
    Handle<GameObject> MagnetObj;
    Handle<ParticleEmitter> PS;
    bool IsActive = false;
    Handle<Animation> Anim;  // MagnetObj's idle animation

    void awake() override;
    void onTriggerEnter(Collider& other) override;
    unsigned frameCallbacks() const override { return 0; }

    void Activate(Transform* AttachTarget);
    void Deactive();

    static void reflect(TypeRegistry& registry);
};

// Turns the player a quarter turn, once, the first time it passes.
class TurnPoint : public Component {
public:
    bool IsUsed = false;
    bool IsToRight = true;

    void start() override { IsUsed = false; }
    void onTriggerEnter(Collider& other) override;
    unsigned frameCallbacks() const override { return 0; }

    static void reflect(TypeRegistry& registry);
};

// Every time the player passes: its sound, its confetti and the flag clip "Flag_stand".
class CheckPoint : public Component {
public:
    Handle<ParticleEmitter> Confetti;
    std::shared_ptr<const HyperAudioEvent> AudioEvent;
    Handle<Animation> Anim;

    void awake() override;
    void onTriggerEnter(Collider& other) override;
    unsigned frameCallbacks() const override { return 0; }

    static void reflect(TypeRegistry& registry);
};

// The end of the measured track: the character reaching it fills the HUD's progress bar.
class ProgressEnd : public Component {
public:
    void onTriggerEnter(Collider& other) override;
    unsigned frameCallbacks() const override { return 0; }

    static void reflect(TypeRegistry& registry);
};

}  // namespace sr
