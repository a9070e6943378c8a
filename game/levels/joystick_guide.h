#pragma once
// The touch pad guide: two pad images, one where the finger went down and one where it is now.
// Visual only; the player controller does the steering. Its handlers are bound to the pointer
// events of a screen-sized element centred on the screen.

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace sr {

class TypeRegistry;

class JoyStickGuide : public Component {
public:
    glm::vec3 mousePos_start{0.0f};
    glm::vec3 mousePos_last{0.0f};
    glm::vec3 mousePos_current{0.0f};
    glm::vec3 mousePos_distance{0.0f};
    glm::vec3 mousePos_Length{0.0f};
    float mousePos_ratio = 3.0f;
    Handle<GameObject> mousePad_start;
    Handle<GameObject> mousePad_current;

    void Mouse_Down();
    void Mouse_Hold();
    void Mouse_Up();
    glm::vec3 MouseMove_Length() const;
    void MousePas_Placement();

    unsigned frameCallbacks() const override { return 0; }
    static void reflect(TypeRegistry& registry);

private:
    glm::vec3 pointer() const;
};

}  // namespace sr
