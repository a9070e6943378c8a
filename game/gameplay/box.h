#pragma once
// A cube, loose on the track ("Collectible") or in the stack ("Respawn"). It flies to the player
// when a magnet pulls it and reports its own collisions to the stack.

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace sr {

class ParticleEmitter;
class TypeRegistry;

class Box : public Component {
public:
    float MoveDuration = 1.0f;
    Handle<ParticleEmitter> PS;
    bool IsFollwoing = false;
    float time = 0.0f;
    glm::vec3 Startpos{0.0f};

    // Updates only while it flies to the player: a level's loose cubes wait out of the walk.
    Box() { setFrameCallbacksOn(0); }
    void update() override;
    unsigned frameCallbacks() const override { return kUpdate; }
    void onCollisionEnter(const Collision& collision) override;

    void GoToPlayer();
    void Collect();

    static void reflect(TypeRegistry& registry);

private:
    void DestroyBox();
};

}  // namespace sr
