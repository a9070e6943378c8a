/*
 * Builds the view and projection matrices from the object's transform and the lens fields, and
 * maps points between world space and pixels. worldToScreen runs a point through both matrices,
 * while screenToWorld works the inverse out directly from the field of view. A change of
 * convention in one must therefore be matched in the other.
 */
#include "engine/render/camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/game_object.h"
#include "engine/core/world.h"

namespace sr {

glm::mat4 Camera::viewMatrix() const {
    const Transform& t = transform();
    // Rigid pose only: a scaled camera object must not distort the view.
    glm::mat4 pose = glm::mat4_cast(t.rotation());
    pose[3] = glm::vec4(t.position(), 1.0f);
    // A point 5 units ahead has z = 5 in the object's space and z = -5 after the flip, which is
    // why worldToScreen negates eye.z to get the depth.
    const glm::mat4 flipZ = glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f));
    return flipZ * glm::inverse(pose);
}

glm::mat4 Camera::projectionMatrix(float aspect) const {
    return glm::perspective(glm::radians(fieldOfView), aspect > 0 ? aspect : 1.0f, near, far);
}

glm::vec2 Camera::screenSize() const {
    const Input& in = world().input();
    return glm::vec2(float(in.screenWidth()), float(in.screenHeight()));
}

glm::vec3 Camera::worldToScreen(const glm::vec3& p) const { return worldToScreen(p, screenSize()); }

glm::vec3 Camera::worldToScreen(const glm::vec3& p, glm::vec2 screen) const {
    const glm::vec4 eye = viewMatrix() * glm::vec4(p, 1.0f);
    const glm::vec4 clip = projectionMatrix(screen.x / screen.y) * eye;
    const float depth = -eye.z;
    // In the camera's own plane w is 0 and the divide below has no usable result, so the screen
    // centre stands in.
    if (std::abs(clip.w) < 1e-12f) return glm::vec3(screen * 0.5f, depth);
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    return glm::vec3((ndc * 0.5f + 0.5f) * screen, depth);
}

glm::vec3 Camera::screenToWorld(const glm::vec3& s) const { return screenToWorld(s, screenSize()); }

glm::vec3 Camera::screenToWorld(const glm::vec3& s, glm::vec2 screen) const {
    // The point at distance s.z along the view axis that projects to (s.x, s.y).
    const glm::vec2 ndc = glm::vec2(s) / screen * 2.0f - 1.0f;
    const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
    const float aspect = screen.x / screen.y;
    // With a 60 degree view on 1920x1080, (1920, 540, 10) gives ndc (1, 0) and a local point of
    // about (10.26, 0, 10).
    const glm::vec3 local(ndc.x * tanHalf * aspect * s.z, ndc.y * tanHalf * s.z, s.z);
    const Transform& t = transform();
    return t.position() + t.rotation() * local;
}

Camera* Camera::main(World& world) {
    Camera* first = nullptr;
    for (Camera* c : world.enabledComponentsOfType<Camera>()) {
        if (c->destroyRequested()) continue;
        if (c->gameObject().compareTag("MainCamera")) return c;
        if (!first) first = c;
    }
    return first;
}

}  // namespace sr
