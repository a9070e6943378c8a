#pragma once
// A perspective camera looking along its object's forward axis (+z), up along +y.
// Matrices follow GL's convention: the view matrix maps world space to a camera space that looks
// down -z (so it flips z: world is x right, y up, z forward), the projection maps to clip space
// with depth in [-1, 1].
// Screen points are pixels with (0, 0) at the bottom-left; their z is the distance in front of
// the camera along its view axis.

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/color.h"
#include "engine/data/enum_names.h"

namespace sr {

enum class CameraClear { Sky, SolidColor };
template <>
struct EnumNames<CameraClear> {
    static constexpr const char* names[] = {"Sky", "SolidColor"};
};

class Camera : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float near = 0.3f;
    float far = 1000.0f;
    CameraClear clear = CameraClear::Sky;
    Color clearColor{glm::vec4(0.19f, 0.3f, 0.47f, 1.0f)};

    glm::mat4 viewMatrix() const;
    glm::mat4 projectionMatrix(float aspect) const;
    // On the current screen (sr::Input's size), or on a screen of the given size.
    glm::vec3 worldToScreen(const glm::vec3& world) const;
    glm::vec3 worldToScreen(const glm::vec3& world, glm::vec2 screen) const;
    glm::vec3 screenToWorld(const glm::vec3& screen) const;
    glm::vec3 screenToWorld(const glm::vec3& screen, glm::vec2 screen_size) const;

    // The camera tagged "MainCamera" (active and enabled), else the first active one.
    static Camera* main(World& world);

    unsigned frameCallbacks() const override { return 0; }
    static void reflect(TypeRegistry& r);

private:
    glm::vec2 screenSize() const;
};

}  // namespace sr
