#pragma once
// A gem icon flying across the HUD to the gem counter (or a prize panel's collect point). The gem
// is credited only when the icon arrives: its callback gets (Amount, true) exactly once.
// Positions are local positions under the HUD root, whose origin is the centre of the screen.
// Icons are pooled: arriving switches the icon off, which gives it back to its pool.

#include <glm/glm.hpp>

#include "engine/data/curve.h"
#include "engine/core/component.h"
#include "engine/core/inline_function.h"
#include "engine/core/world.h"
#include "game/effects/pool.h"

namespace sr {

class Transform;
class TypeRegistry;

class Gem_UI : public PooledBehaviour {
public:
    // Kept inside the icon: launching one during play allocates nothing.
    using Arrival = InlineFunction<void(int, bool)>;

    // --- authored ---
    float MoveTime = 0.6f;
    AnimationCurve MoveCurve = AnimationCurve::easeInOut();

    // --- run time ---
    glm::vec3 EndPos{0.0f};
    glm::vec3 StartPos{0.0f};
    Arrival CallBack;
    float time = 0.0f;
    int Amount = 0;

    // Launches one icon from the template's pool under `parent` (the HUD root).
    static Gem_UI* Create(const Pooled<Gem_UI>& proto, Transform& parent, const glm::vec3& StartPos,
                          const glm::vec3& EndPos, int Amount, Arrival CallBack);

    void update() override;
    unsigned frameCallbacks() const override { return kUpdate; }
    static void reflect(TypeRegistry& registry);
};

}  // namespace sr
