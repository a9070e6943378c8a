/*
 * Follows one press of the pointer and mirrors it with two pads: Mouse_Down records the origin,
 * Mouse_Hold updates the current point and its differences, and both end by placing the pads from
 * those shared positions.
 */
#include "game/levels/joystick_guide.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/data/type_builder.h"

namespace sr {

void JoyStickGuide::reflect(TypeRegistry& r) {
    TypeBuilder<JoyStickGuide>(r, "JoyStickGuide")
        .field("mousePos_ratio", &JoyStickGuide::mousePos_ratio)
        .field("mousePad_start", &JoyStickGuide::mousePad_start)
        .field("mousePad_current", &JoyStickGuide::mousePad_current)
        .op("Mouse_Down", &JoyStickGuide::Mouse_Down)
        .op("Mouse_Hold", &JoyStickGuide::Mouse_Hold)
        .op("Mouse_Up", &JoyStickGuide::Mouse_Up);
}

glm::vec3 JoyStickGuide::pointer() const {
    glm::vec3 p = world().input().pointerPosition();
    return glm::vec3(p.x, p.y, 0.0f);
}

void JoyStickGuide::Mouse_Down() {
    mousePos_start = mousePos_last = mousePos_current = pointer();
    MousePas_Placement();
}

void JoyStickGuide::Mouse_Hold() {
    // The old point is saved before the new one is read; a press at x 100 held at 130, then 150,
    // gives distance 20 and length 50.
    mousePos_last = mousePos_current;
    mousePos_current = pointer();
    mousePos_distance = mousePos_current - mousePos_last;
    mousePos_Length = mousePos_current - mousePos_start;
    MousePas_Placement();
}

void JoyStickGuide::Mouse_Up() {}

void JoyStickGuide::MousePas_Placement() {
    const Input& in = world().input();
    const glm::vec3 centre(float(in.screenWidth() / 2), float(in.screenHeight() / 2), 0.0f);
    // Pads are placed relative to the screen centre, hence the subtraction.
    if (mousePad_start) mousePad_start->transform().setLocalPosition(mousePos_start - centre);
    if (mousePad_current) mousePad_current->transform().setLocalPosition(mousePos_current - centre);
}

glm::vec3 JoyStickGuide::MouseMove_Length() const {
    const float w = float(world().input().screenWidth());
    if (w <= 0.0f) return glm::vec3(0.0f);
    // Both axes are divided by the width, so equal drags give equal results: 270 pixels on a 1080
    // wide screen at ratio 3 is 0.75.
    return glm::vec3(mousePos_Length.x / w * mousePos_ratio, 0.0f, mousePos_Length.y / w * mousePos_ratio);
}

}  // namespace sr
