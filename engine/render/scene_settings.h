#pragma once
// The scene's sky, ambient light and fog. One per scene; the first active one counts.
// With `skyMaterial` set, its "_TopColor", "_HorizonColor" and "_BottomColor" (where it has them)
// and its "_MainTex" make the sky, so changing that shared material recolours the sky at once.

#include "engine/core/component.h"
#include "engine/core/color.h"
#include "engine/render/material.h"
#include "engine/render/render_list.h"

namespace sr {

class SceneSettings : public Component {
public:
    Color skyTop{glm::vec4(0.35f, 0.6f, 0.95f, 1.0f)};
    Color skyHorizon{glm::vec4(0.8f, 0.9f, 1.0f, 1.0f)};
    Color skyBottom{glm::vec4(0.9f, 0.85f, 0.8f, 1.0f)};
    MaterialPtr skyMaterial;
    glm::vec3 ambient{0.35f};
    bool fog = false;
    Color fogColor{glm::vec4(0.8f, 0.9f, 1.0f, 1.0f)};
    float fogStart = 30.0f;
    float fogEnd = 120.0f;

    // The sky as the renderer draws it now.
    render::Sky sky() const;

    unsigned frameCallbacks() const override { return 0; }
    static void reflect(TypeRegistry& r);
};

}  // namespace sr
