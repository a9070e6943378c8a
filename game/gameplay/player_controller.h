#pragma once
// The player: waits for the first touch, runs forward along its heading every physics step,
// turns at turn points, boosts on speed pads, and turns horizontal drags into a sideways offset
// of `Graphics`, which carries the cube stack and the character. It also owns the stack and the
// end of the run.
//
// Hierarchy: root (this) -> Graphics (steered sideways; stack cubes live here) -> PlayerObject
// (the character, on top of the stack).

#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/routine.h"
#include "engine/core/world.h"
#include "engine/core/layer_mask.h"
#include "engine/core/prefab.h"
#include "game/effects/particle_pool.h"

namespace sr {

class Collider;
class RigidBody;
class ParticleEmitter;
class TrailRenderer;
class HyperAudioEvent;
class TypeRegistry;

class PlayerController : public Component {
public:
    static Handle<PlayerController> Instance;

    // --- authored ---
    float BoxSize = 1.0f;
    float FrwdMoveSpeed = 8.0f;
    float SideMoveSpeed = 10.0f;
    float Sensitivity = 6.0f;
    float MinDragAmount = 0.0f;  // kept with the scene; nothing reads it
    float SideMax = 2.5f;
    float RotateSpeed = 90.0f;
    Pooled<ParticlePool> GemCollectPS;
    Handle<ParticleEmitter> SpeedLines;
    Handle<ParticleEmitter> FinishGemCollect;
    PrefabRef BoxProto;
    Handle<GameObject> PlayerObject;
    Handle<TrailRenderer> Trail;
    Handle<GameObject> Graphics;
    LayerMask WallHitable;  // kept with the scene; nothing reads it
    LayerMask GroundHitable;
    std::vector<Handle<RigidBody>> Ragdoll;
    std::shared_ptr<const HyperAudioEvent> CubeCollect_sfx;
    std::shared_ptr<const HyperAudioEvent> BoxDrop_sfx;
    std::shared_ptr<const HyperAudioEvent> GemCollect_sfx;
    std::shared_ptr<const HyperAudioEvent> SpeedUp_sfx;

    // --- run time ---
    bool CanPlaySound = false;
    int CurrentStackNum = 0;
    float SpeedMultiplier = 0.0f;
    bool IsDraging = false;
    bool IsClimbing = false;
    bool IsDead = false;
    bool IsDancing = false;
    glm::vec3 DragPrePoint{0.0f};
    glm::vec3 DesiredLocalPos{0.0f};
    std::vector<Handle<GameObject>> BoxList;

    // --- lifecycle ---
    void awake() override;
    void start() override;
    void update() override;
    void fixedUpdate() override;
    void onDestroy() override;
    void onTriggerEnter(Collider& other) override;

    // --- motion ---
    void StartMoving();
    float CurrentSpeed() const { return FrwdMoveSpeed * SpeedMultiplier; }
    void Boost();
    void Turn(bool Right);
    void SetTrailColor(const glm::vec4& Col);
    glm::vec3 GetLowestPoint() const;
    glm::vec3 GetCameraPos() const;
    glm::vec3 ToViewport(const glm::vec3& ScreenPos) const;

    // --- the stack ---
    void AddBox(GameObject* Box, bool play);
    void AddOne();
    void SetCubesPos();
    void DropBox(GameObject* box, Collider& col);

    // --- the end of the run ---
    void Win();
    void Death();

    // The multiplier the last win read (0 before any win); for the run report.
    int lastMultiplier() const { return lastMultiplier_; }
    // Gems picked up and quarter turns made this run; for the run report.
    int gemsCollected() const { return gemsCollected_; }
    int turnsMade() const { return turnsMade_; }

    static void reflect(TypeRegistry& registry);

private:
    void PlaySound(const HyperAudioEvent* sfx);
    void EnableSound();
    void RagdollPlayer(bool Active);
    Routine _Turn(bool Right);
    bool stackContains(const GameObject* box) const;

    int lastMultiplier_ = 0;
    int gemsCollected_ = 0;
    int turnsMade_ = 0;
};

}  // namespace sr
