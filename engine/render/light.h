#pragma once
// A light: directional (it shines along the object's forward axis) or a point light.

#include "engine/core/component.h"
#include "engine/core/color.h"
#include "engine/data/enum_names.h"

namespace sr {

enum class LightKind { Directional, Point };
template <>
struct EnumNames<LightKind> {
    static constexpr const char* names[] = {"Directional", "Point"};
};

class Light : public Component {
public:
    LightKind kind = LightKind::Directional;
    Color color;
    float intensity = 1.0f;
    float range = 10.0f;  // point lights

    unsigned frameCallbacks() const override { return 0; }
    static void reflect(TypeRegistry& r);
};

}  // namespace sr
