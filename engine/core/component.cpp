/*
 * Ties a component's own switches to the world's bookkeeping. The enabled flag records what was
 * asked for, while enableCalled_ records whether the component is switched on, which also needs an
 * awoken component and an active object.
 */
#include "engine/core/component.h"

#include "engine/core/game_object.h"
#include "engine/core/type_registry.h"
#include "engine/core/world.h"

namespace sr {

Transform& Component::transform() const { return owner_->transform(); }
World& Component::world() const { return owner_->world(); }

const std::string& Component::typeName() const {
    static const std::string unnamed = "Component";
    return type_ ? type_->name : unnamed;
}

void Component::setFrameCallbacksOn(unsigned callbacks) {
    if (callbacks == callbacksOn_) return;
    const unsigned before = callbacksOn_;
    callbacksOn_ = callbacks;
    // The world is given the old mask so it can tell which callbacks changed; a component that is
    // off has only its mask updated.
    if (enableCalled_) world().frameCallbacksChanged(this, before);
}

bool Component::isActiveAndEnabled() const { return enabled_ && owner_->activeInHierarchy(); }

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (!awoken_) return;  // the creation batch will decide
    if (enabled) {
        if (owner_->activeInHierarchy() && !enableCalled_) {
            enableCalled_ = true;
            // The world registers the component before onEnable() runs and is told again once it
            // has returned.
            world().componentOn(this);
            onEnable();
            world().componentEnabled(this);
        }
    } else if (enableCalled_) {
        enableCalled_ = false;
        world().componentOff(this);
        onDisable();
    }
}

}  // namespace sr
