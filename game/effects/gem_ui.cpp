/*
 * Launches pooled gem icons and moves each one along its curve until it arrives, runs its callback
 * and switches itself off. Create resets the state left by an icon's previous flight, and update
 * advances it from there.
 */
#include "game/effects/gem_ui.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/data/type_builder.h"

namespace sr {

void Gem_UI::reflect(TypeRegistry& r) {
    TypeBuilder<Gem_UI>(r, "Gem_UI").base<PooledBehaviour>().field("MoveTime", &Gem_UI::MoveTime).field("MoveCurve", &Gem_UI::MoveCurve);
}

Gem_UI* Gem_UI::Create(const Pooled<Gem_UI>& proto, Transform& parent, const glm::vec3& StartPos,
                       const glm::vec3& EndPos, int Amount, Arrival CallBack) {
    Gem_UI* gem = proto.Get(&parent, false);
    if (!gem) {
        // The pool has said why in the log; the gem must not be lost for it.
        if (CallBack) CallBack(Amount, true);
        return nullptr;
    }
    gem->transform().setLocalPosition(StartPos);
    gem->transform().setLocalScale(glm::vec3(1.0f));
    gem->StartPos = StartPos;
    gem->Amount = Amount;
    gem->CallBack = std::move(CallBack);
    gem->EndPos = EndPos;
    gem->time = 0.0f;
    return gem;
}

void Gem_UI::update() {
    time += world().clock().deltaTime;
    // With MoveTime 0.6 and time 0.3, t is 0.5. A MoveTime of zero or less arrives on the first
    // update.
    const float t = MoveTime > 0.0f ? std::clamp(time / MoveTime, 0.0f, 1.0f) : 1.0f;
    const float w = std::clamp(MoveCurve.evaluate(t), 0.0f, 1.0f);
    transform().setLocalPosition(StartPos + (EndPos - StartPos) * w);
    if (t == 1.0f) {
        // The callback is emptied before it runs, and the icon rejoins its pool only afterwards,
        // so a launch from inside the callback cannot take this same icon.
        Arrival done = std::move(CallBack);
        CallBack = nullptr;
        if (done) done(Amount, true);
        gameObject().setActive(false);  // back to the pool
    }
}

}  // namespace sr
