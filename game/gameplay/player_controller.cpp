/*
 * Drives a run from its starting cubes to the win or the death. The root moves forward and turns
 * in physics steps, while its Graphics child, which carries the cubes and the character, is
 * steered sideways by dragging. Triggers add cubes, gems and boosts; cubes report their own hits
 * to DropBox, which shrinks the stack and ends the run on the last one. SpeedMultiplier at zero
 * means the run has not begun, and IsDead means it is over, won or lost. BoxList and
 * CurrentStackNum describe the same stack and must change together.
 */
#include "game/gameplay/player_controller.h"

#include <algorithm>

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/data/type_builder.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/particles.h"
#include "engine/render/trail.h"
#include "game/effects/hyper_audio.h"
#include "game/gameplay/box.h"
#include "game/gameplay/camera_controller.h"
#include "game/gameplay/finish_step.h"
#include "game/gameplay/player_anim.h"
#include "game/gameplay/track_markers.h"
#include "game/ui/upgrade.h"
#include "game/ui/ui_manager.h"
#include "game/ads/velmora_ad_manager.h"

namespace sr {

Handle<PlayerController> PlayerController::Instance;

void PlayerController::reflect(TypeRegistry& r) {
    TypeBuilder<PlayerController>(r, "PlayerController")
        .order(-50)  // registers its instance before the level manager reads it
        .field("BoxSize", &PlayerController::BoxSize)
        .field("FrwdMoveSpeed", &PlayerController::FrwdMoveSpeed)
        .field("SideMoveSpeed", &PlayerController::SideMoveSpeed)
        .field("Sensitivity", &PlayerController::Sensitivity)
        .field("MinDragAmount", &PlayerController::MinDragAmount)
        .field("SideMax", &PlayerController::SideMax)
        .field("RotateSpeed", &PlayerController::RotateSpeed)
        .field("GemCollectPS", &PlayerController::GemCollectPS)
        .field("SpeedLines", &PlayerController::SpeedLines)
        .field("FinishGemCollect", &PlayerController::FinishGemCollect)
        .field("BoxProto", &PlayerController::BoxProto)
        .field("PlayerObject", &PlayerController::PlayerObject)
        .field("Trail", &PlayerController::Trail)
        .field("Graphics", &PlayerController::Graphics)
        .field("WallHitable", &PlayerController::WallHitable)
        .field("GroundHitable", &PlayerController::GroundHitable)
        .field("Ragdoll", &PlayerController::Ragdoll)
        .field("CubeCollect_sfx", &PlayerController::CubeCollect_sfx)
        .field("BoxDrop_sfx", &PlayerController::BoxDrop_sfx)
        .field("GemCollect_sfx", &PlayerController::GemCollect_sfx)
        .field("SpeedUp_sfx", &PlayerController::SpeedUp_sfx)
        .op("EnableSound", &PlayerController::EnableSound)
        .op("StartMoving", &PlayerController::StartMoving)
        .op("AddOne", &PlayerController::AddOne)
        .op("Win", &PlayerController::Win)
        .op("Death", &PlayerController::Death);
}

// --- lifecycle ---

void PlayerController::awake() {
    Instance = this;
    BoxList.clear();
    // Until Death turns the ragdoll on, its parts stay kinematic with their colliders off, and the
    // animator poses the character.
    RagdollPlayer(false);
}

void PlayerController::onDestroy() {
    if (Instance.get() == this) Instance = nullptr;
}

void PlayerController::start() {
    // Bullet simulates the track about the player: far walls, pickups and tiles wait out of its
    // world. Wider than anything the run meets in a step (a magnet's pull, a speed pad's dash).
    if (PhysicsWorld* physics = PhysicsWorld::of(world())) physics->setActiveRegion(&gameObject(), glm::vec3(40.0f));
    CanPlaySound = true;
    // Zero holds the player still and makes update ignore presses until StartMoving sets it to 1.
    SpeedMultiplier = 0.0f;
    // Keep the centre of the stack half a cube inside the authored limit.
    SideMax = SideMax - 0.5f * BoxSize;
    // Room for a tall stack: cubes joining during the run grow no list.
    BoxList.reserve(64);
    if (Graphics) Graphics->transform().reserveChildren(64);
    int n = CubeUpgrade::currentLevel();
    if (BoxProto) {
        // The upgrade level is the number of cubes. They join silently, so the run does not open
        // with a pickup sound.
        for (int i = 0; i < n; ++i) AddBox(world().instantiate(*BoxProto), false);
    } else {
        Log::error("PlayerController: no BoxProto template; the run starts without cubes");
    }
    DesiredLocalPos = glm::vec3(0.0f);
    // The gem burst's pool is filled now, so that no gem builds one during the run.
    GemCollectPS.PreLoad();
}

void PlayerController::update() {
    Input& in = world().input();
    const float w = float(in.screenWidth()), h = float(in.screenHeight());
    glm::vec3 p = in.pointerPosition();
    // A press before the run starts begins no drag, so the finger that starts it does not also
    // steer.
    if (in.pointerWentDown() && SpeedMultiplier != 0.0f) {
        IsDraging = true;
        DragPrePoint = glm::vec3(p.x / w, p.y / h, p.z);
    }
    if (IsDraging && in.pointerHeld()) {
        float nx = p.x / w;
        // Movement is measured in screen widths, so steering feels the same at any resolution: a
        // quarter of the width at Sensitivity 8 shifts the target by 2 units.
        DesiredLocalPos += glm::vec3(1, 0, 0) * (nx - DragPrePoint.x) * Sensitivity;
        // An authored limit under half a cube leaves no room to steer (and must not hand the
        // clamp a reversed range).
        const float limit = std::max(SideMax, 0.0f);
        float x = std::clamp(DesiredLocalPos.x, -limit, limit);
        DesiredLocalPos = glm::vec3(x, 0, 0);
        // The reference point follows the finger even when the target is clamped, so dragging back
        // from the limit responds at once.
        DragPrePoint = glm::vec3(nx, p.y / h, p.z);
    }
    if (!IsDancing && !IsDead && Graphics) {
        float t = std::clamp(SideMoveSpeed * world().clock().fixedDeltaTime, 0.0f, 1.0f);
        Transform& g = Graphics->transform();
        // The shift goes to Graphics in local space. The root stays on the centre line, and so
        // does the camera, which takes its x and z from the root.
        g.setLocalPosition(glm::mix(g.localPosition(), DesiredLocalPos, t));
    }
    if (IsDraging && in.pointerWentUp()) IsDraging = false;
    if (in.keyWentDown("space")) Win();
}

void PlayerController::fixedUpdate() {
    const float dt = world().clock().fixedDeltaTime;
    // This precedes the IsDead return because Win sets both flags. The camera copies the root's
    // rotation, so spinning the root makes it circle the dancer.
    if (IsDancing) transform().rotateLocal(glm::vec3(0, 1, 0), RotateSpeed * dt);
    if (IsDead) return;
    // A boost of 1.7 fades by 0.15 a second and is back to 1 after about 4.7 seconds. Values of 1
    // or less are left alone, so a waiting player stays at zero.
    if (SpeedMultiplier > 1.0f) SpeedMultiplier = std::max(SpeedMultiplier - 0.15f * dt, 1.0f);
    transform().translate(transform().forward() * CurrentSpeed() * dt);
}

// --- motion ---

void PlayerController::StartMoving() { SpeedMultiplier = 1.0f; }

void PlayerController::Boost() {
    if (SpeedUp_sfx) SpeedUp_sfx->PlayClip();
    // Set rather than added, so a second pad during a boost restarts it at 1.7 instead of
    // stacking.
    SpeedMultiplier = 1.7f;
    if (SpeedLines) SpeedLines->play();
}

void PlayerController::Turn(bool Right) { world().startRoutine(*this, _Turn(Right)); }

Routine PlayerController::_Turn(bool Right) {
    const float Duration = 0.7f;
    float t = 0.0f;
    glm::quat S = transform().rotation();
    glm::quat E = S * glm::angleAxis(glm::radians(Right ? 90.0f : -90.0f), glm::vec3(0, 1, 0));
    while (t < Duration) {
        // Progress scales with the speed: a turn takes 0.7 seconds at multiplier 1 and about 0.41
        // at 1.7.
        t = std::min(t + world().clock().fixedDeltaTime * SpeedMultiplier, Duration);
        transform().setRotation(nlerp(S, E, t / Duration));
        co_await NextFixedStep{};
    }
    // Ends on the target rotation itself, without the rounding of the blend. turnsMade_ counts a
    // turn once it is complete.
    transform().setRotation(E);
    ++turnsMade_;
}

void PlayerController::SetTrailColor(const glm::vec4& Col) {
    if (!Trail) return;
    Trail->startColor = Col;
    Trail->endColor = Col;
}

glm::vec3 PlayerController::GetLowestPoint() const {
    glm::vec3 root = transform().position();
    float y;
    // The front of the list is the bottom cube. Without one the height comes from the character,
    // then from the root; x and z are the root's in each case.
    if (!BoxList.empty() && BoxList.front())
        y = BoxList.front()->transform().position().y;
    else
        y = PlayerObject ? PlayerObject->transform().position().y : root.y;
    return {root.x, y, root.z};
}

glm::vec3 PlayerController::GetCameraPos() const {
    // DropBox sets IsClimbing on the first finish hit. From then on the camera takes its height
    // from the bottom of the stack, since the root itself does not climb the steps.
    return IsClimbing ? GetLowestPoint() : transform().position();
}

glm::vec3 PlayerController::ToViewport(const glm::vec3& ScreenPos) const {
    const Input& in = world().input();
    return {ScreenPos.x / float(in.screenWidth()), ScreenPos.y / float(in.screenHeight()), ScreenPos.z};
}

// --- the stack ---

bool PlayerController::stackContains(const GameObject* box) const {
    return std::any_of(BoxList.begin(), BoxList.end(), [box](const Handle<GameObject>& h) { return h.get() == box; });
}

void PlayerController::AddBox(GameObject* Box, bool play) {
    // A cube already in the stack is refused, or it would fill two slots and be counted twice.
    if (!Box || !Graphics || stackContains(Box)) return;
    BoxList.emplace_back(Box);
    Transform& t = Box->transform();
    t.setParent(&Graphics->transform(), true);
    t.setLocalRotation(glm::quat(1, 0, 0, 0));
    // The count before the increment is the new cube's slot. With BoxSize 1 and three cubes
    // stacked, the cube goes to height 3 and the character, placed after the increment, to height
    // 4.
    t.setLocalPosition(glm::vec3(0, BoxSize * float(CurrentStackNum), 0));
    // The new tag keeps onTriggerEnter from taking this cube for a loose one again.
    Box->setTag("Respawn");
    ++CurrentStackNum;
    if (PlayerObject) PlayerObject->transform().setLocalPosition(glm::vec3(0, BoxSize * float(CurrentStackNum), 0));
    if (CameraController::Instance) CameraController::Instance->SetZoomOut(CurrentStackNum);
    SetCubesPos();
    if (CanPlaySound && play) PlaySound(CubeCollect_sfx.get());
}

void PlayerController::AddOne() {
    if (!BoxProto) return;
    AddBox(world().instantiate(*BoxProto), true);
}

void PlayerController::SetCubesPos() {
    for (size_t i = 0; i < BoxList.size(); ++i) {
        GameObject* b = BoxList[i].get();
        if (!b) continue;
        // Height follows list order, bottom first, so cubes above an earlier loss move down to
        // their new slots. Zeroing the velocity stops a cube that was still falling from carrying
        // on out of its slot.
        b->transform().setLocalPosition(glm::vec3(0, float(i) * BoxSize, 0));
        if (auto* rb = b->getComponent<RigidBody>()) rb->setVelocity(glm::vec3(0.0f));
    }
}

void PlayerController::DropBox(GameObject* box, Collider& col) {
    // Loose cubes report their hits too, and a cube may touch two walls in turn; neither may drop
    // what is no longer, or never was, in the stack.
    if (!stackContains(box)) return;
    const bool finish = col.gameObject().compareTag("Finish");
    // Set before the last-cube test, so the camera rule for climbing also applies when this hit
    // wins the run.
    if (finish) IsClimbing = true;
    if (CurrentStackNum == 1) {
        // The last cube stays: its loss ends the run.
        if (finish)
            Win();
        else
            Death();
        return;
    }
    // The cube leaves the list and its parent but stays in the world, left behind as the player
    // moves on.
    std::erase_if(BoxList, [box](const Handle<GameObject>& h) { return h.get() == box; });
    box->transform().setParent(nullptr, true);
    --CurrentStackNum;
    if (CameraController::Instance) CameraController::Instance->SetZoomOut(CurrentStackNum);
    if (CanPlaySound) PlaySound(BoxDrop_sfx.get());
}

void PlayerController::PlaySound(const HyperAudioEvent* sfx) {
    if (sfx) sfx->PlayClip();
    // Opens a gap of 0.05 seconds in which AddBox and DropBox stay silent, so several cubes
    // changing at once make one sound. Gems do not check the flag, but they restart the gap. The
    // call back is by name, so "EnableSound" must stay registered in reflect.
    CanPlaySound = false;
    world().invoke(*this, "EnableSound", 0.05f);
}

void PlayerController::EnableSound() { CanPlaySound = true; }

void PlayerController::onTriggerEnter(Collider& other) {
    GameObject& o = other.gameObject();
    // A pickup that an earlier contact of this step already took (a gem hidden by the player's
    // other collider) is gone.
    if (!o.activeInHierarchy() || !other.enabled()) return;
    if (o.compareTag("Collectible")) {
        // Collect comes first because it ends a magnet's pull; a cube still flying would overwrite
        // the slot position that AddBox gives it.
        if (Box* box = o.getComponent<Box>()) box->Collect();
        AddBox(&o, true);
    }
    if (o.compareTag("Gem")) {
        PlaySound(GemCollect_sfx.get());
        // Hiding the gem is what makes the check at the top reject a second contact in the same
        // step.
        o.setActive(false);
        ++gemsCollected_;
        const glm::vec3 pos = o.transform().position();
        if (UIManager* ui = UIManager::Instance.get()) ui->CollectGem(pos);
        GemCollectPS.Play(pos, 0.5f, true);
    }
    if (o.compareTag("Speed")) Boost();
    if (o.compareTag("Magnet")) {
        if (Magnet* magnet = o.getComponent<Magnet>()) {
            // Retagged so that touching the magnet again does not activate it twice.
            o.setTag("Respawn");
            if (Graphics) magnet->Activate(&Graphics->transform());
        }
    }
}

// --- the end of the run ---

void PlayerController::Win() {
    // A win also counts as the end of the run: steering and forward movement stop here.
    IsDead = true;
    int multiplier = 1;
    if (PlayerObject) {
        RaycastHit hit;
        PhysicsWorld* physics = PhysicsWorld::of(world());
        // The step under the character sets the multiplier. If the ray hits nothing, or something
        // without a FinishStep, it stays 1.
        if (physics && physics->raycast(PlayerObject->transform().position(), glm::vec3(0, -1, 0), INFINITY,
                                        GroundHitable, hit)) {
            if (auto* step = hit.collider->gameObject().getComponent<FinishStep>()) multiplier = step->Multiplier;
        }
    }
    lastMultiplier_ = multiplier;
    IsDancing = true;
    if (UIManager::Instance) UIManager::Instance->SetMutliplier(multiplier);
    if (PlayerObject)
        if (auto* anim = PlayerObject->getComponent<Animator>())
            anim->play("Dance_" + std::to_string(world().random().range(1, 3)));
    if (FinishGemCollect) FinishGemCollect->play();
    if (CameraController::Instance) CameraController::Instance->FinalRotate();
    // Detached so that the character and its cubes do not turn with the root, which fixedUpdate
    // now spins for the camera.
    if (Graphics) Graphics->transform().setParent(nullptr, true);
    if (VelmoraAdManager::IsInterstitialAdReady()) VelmoraAdManager::ShowInterstitialAd("WinForceAD");
    if (UIManager::Instance) world().invoke(*UIManager::Instance, "OpenWinPanel", 0.5f);
}

void PlayerController::Death() {
    IsDead = true;
    if (PlayerObject) {
        PlayerObject->transform().setParent(nullptr, true);
        if (auto* rb = PlayerObject->getComponent<RigidBody>()) {
            // Constraints that kept the character upright on the stack would also stop it from
            // tumbling.
            rb->clearConstraints();
            rb->addVelocityChange(transform().forward() * 10.0f);
        }
        RagdollPlayer(true);
    }
    if (UIManager::Instance) world().invoke(*UIManager::Instance, "OpenLosePanel", 1.0f);
}

// Switches the character between animated and simulated: the animator and its ground check run in
// one state, the constant force and the ragdoll parts in the other. Turning it on is one-way,
// since the parts are detached and turning it off does not attach them again.
void PlayerController::RagdollPlayer(bool Active) {
    if (PlayerObject) {
        if (auto* force = PlayerObject->getComponent<ConstantForce>()) force->setEnabled(Active);
        if (auto* pa = PlayerObject->getComponent<PlayerAnim>()) pa->setEnabled(!Active);
        if (auto* anim = PlayerObject->getComponent<Animator>()) anim->setEnabled(!Active);
    }
    for (auto& h : Ragdoll) {
        RigidBody* rb = h.get();
        if (!rb) continue;
        if (auto* c = rb->gameObject().getComponent<Collider>()) c->setEnabled(Active);
        // Must come before the push below, because a kinematic body does not respond to a velocity
        // change.
        rb->setKinematic(!Active);
        if (Active) {
            // Its joint alone holds it to the body now: a simulated child would also be carried by
            // its parent and fly off at twice the speed.
            rb->transform().setParent(nullptr, true);
            rb->addVelocityChange(transform().forward() * 20.0f);
        }
    }
}

}  // namespace sr
