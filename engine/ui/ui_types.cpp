/*
 * Registers the UI component types in one call, with Graphic ahead of Image and Text, which name
 * it as their base.
 */
#include "engine/ui/ui_types.h"

#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"

namespace sr {

void registerUiTypes(TypeRegistry& r) {
    RectTransform::reflect(r);
    Canvas::reflect(r);
    Graphic::reflect(r);
    Image::reflect(r);
    Text::reflect(r);
    Button::reflect(r);
    EventTrigger::reflect(r);
    EventSystem::reflect(r);
}

}  // namespace sr
