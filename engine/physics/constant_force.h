#pragma once
// Pushes the rigid body on the same object with a steady force every physics step while it is
// enabled (mass-dependent, like a thruster). Switch it on and off with Component::setEnabled.

#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace sr {

class ConstantForce : public Component {
public:
    glm::vec3 force{0.0f};          // world space
    glm::vec3 relativeForce{0.0f};  // in the body's own frame

    unsigned frameCallbacks() const override { return 0; }
    void onEnable() override;
    static void reflect(TypeRegistry& r);
};

}  // namespace sr
