#include "game/gameplay/camera_controller.h"

#include <algorithm>

#include "engine/anim/animation.h"
#include "engine/data/type_builder.h"
#include "engine/render/light.h"
#include "game/gameplay/player_controller.h"

namespace sr {

Handle<CameraController> CameraController::Instance;

void CameraController::reflect(TypeRegistry& r) {
    TypeBuilder<CameraController>(r, "CameraController")
        // Ahead of the player: the rig's set-up clears the zoom target and takes the zoom
        // direction, so it must be done before the player stacks its starting cubes, or the
        // camera would stay close in until the first cube joins or leaves.
        .order(-60)
        .field("Target", &CameraController::Target)
        .field("CameraLightSource", &CameraController::CameraLightSource)
        .field("Cam", &CameraController::Cam)
        .field("ZoomOutAmount", &CameraController::ZoomOutAmount)
        .field("ZoomMax", &CameraController::ZoomMax)
        .field("LerpSpeed", &CameraController::LerpSpeed)
        .field("YSpeed", &CameraController::YSpeed)
        .field("RotateLerpSpeed", &CameraController::RotateLerpSpeed)
        .op("FinalRotate", &CameraController::FinalRotate)
        .op("SetZoomOut", &CameraController::SetZoomOut);
}

void CameraController::awake() {
    Instance = this;
    if (Cam) CamAnim = Cam->getComponent<Animation>();
    // The rig's light is the only one the level keeps.
    for (Light* light : world().findObjectsOfType<Light>())
        if (light != CameraLightSource.get()) world().destroy(&light->gameObject());
}

void CameraController::onDestroy() {
    if (Instance.get() == this) Instance = nullptr;
}

void CameraController::start() {
    if (Target) StartOffset = transform().position() - Target->GetCameraPos();
    ZoomOutOffset = glm::vec3(0.0f);
    if (Cam) ZoomDirection = -Cam->transform().forward();
}

void CameraController::fixedUpdate() {
    PlayerController* target = Target.get();
    if (!target) return;
    const float dt = world().clock().fixedDeltaTime;
    const glm::quat rootRotation = target->transform().rotation();
    glm::vec3 d = target->GetCameraPos() + rootRotation * StartOffset;
    glm::vec3 cur = transform().position();
    float k = std::clamp(LerpSpeed * dt, 0.0f, 1.0f);
    float x = cur.x + (d.x - cur.x) * k;
    float z = cur.z + (d.z - cur.z) * k;
    float y = std::min(cur.y + YSpeed * dt, d.y);
    transform().setPosition({x, y, z});
    CurrentZoomOffset = glm::mix(CurrentZoomOffset, ZoomOutOffset, std::clamp(5.0f * dt, 0.0f, 1.0f));
    if (Cam) Cam->transform().setLocalPosition(CurrentZoomOffset);
    transform().setRotation(rootRotation);
}

void CameraController::SetZoomOut(int StackCount) {
    ZoomOutOffset = ZoomDirection * std::min(ZoomOutAmount * float(StackCount), ZoomMax);
}

void CameraController::FinalRotate() {
    if (CamAnim) CamAnim->play("Adjust");
    LerpSpeed = RotateLerpSpeed;
}

}  // namespace sr
