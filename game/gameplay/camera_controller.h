#pragma once
// The camera rig: follows the player every physics step (smooth in the horizontal plane, rising
// no faster than YSpeed, dropping at once, turned as the player's root is turned), backs the
// camera off along its viewing axis as the stack grows, and circles the dancing character after
// a win.

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace sr {

class PlayerController;
class Light;
class Animation;
class TypeRegistry;

class CameraController : public Component {
public:
    static Handle<CameraController> Instance;

    Handle<PlayerController> Target;
    Handle<Light> CameraLightSource;
    Handle<GameObject> Cam;
    float ZoomOutAmount = 0.5f;
    float ZoomMax = 6.0f;
    float LerpSpeed = 10.0f;
    float YSpeed = 3.0f;
    float RotateLerpSpeed = 20.0f;
    Handle<Animation> CamAnim;
    glm::vec3 StartOffset{0.0f};
    glm::vec3 CurrentZoomOffset{0.0f};
    glm::vec3 ZoomOutOffset{0.0f};
    glm::vec3 ZoomDirection{0.0f};

    void awake() override;
    void start() override;
    void fixedUpdate() override;
    void onDestroy() override;
    unsigned frameCallbacks() const override { return kFixedUpdate; }

    void SetZoomOut(int StackCount);
    void FinalRotate();

    static void reflect(TypeRegistry& registry);
};

}  // namespace sr
