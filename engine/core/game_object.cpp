#include "engine/core/game_object.h"

#include "engine/core/type_registry.h"

#include <algorithm>

#include "engine/core/world.h"

namespace sr {

GameObject::GameObject(World& world, std::string name)
    : world_(&world), name_(std::move(name)), transform_(this) {
    attachSlot(&world.slots());
}

GameObject::~GameObject() {
    // Components go first so that their handles die before the object's.
    components_.clear();
}

void GameObject::setLayer(int l) {
    if ((l & 31) == layer_) return;
    layer_ = l & 31;
    transform_.notifyWatch();  // physics moves its bodies to the new layer
}

bool GameObject::activeInHierarchy() const {
    for (const Transform* t = &transform_; t; t = t->parent())
        if (!t->gameObject().activeSelf_) return false;
    return true;
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    bool parentActive = !transform_.parent() || transform_.parent()->gameObject().activeInHierarchy();
    activeSelf_ = active;
    if (parentActive) propagateActive(active);
}

void GameObject::parentChanged(bool wasActiveInHierarchy) {
    bool now = activeInHierarchy();
    if (now != wasActiveInHierarchy) propagateActive(now);
}

void GameObject::propagateActive(bool nowActive) {
    // Gather the subtree whose effective state follows this object (children that are themselves
    // inactive stay as they are).
    std::vector<Component*> affected;
    std::vector<GameObject*> stack{this};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        if (o != this && !o->activeSelf_) continue;
        for (auto& c : o->components_)
            if (!c->destroyRequested()) affected.push_back(c.get());
        for (auto it = o->transform_.children().rbegin(); it != o->transform_.children().rend(); ++it)
            stack.push_back(&(*it)->gameObject());
        if (!nowActive) world_->objectDeactivated(o);
    }
    if (nowActive) {
        if (world_->creating()) {
            for (Component* c : affected) world_->queueActivation(c);
            return;
        }
        world_->beginCreation();
        for (Component* c : affected) world_->queueActivation(c);
        world_->endCreation();
    } else {
        for (Component* c : affected) {
            if (c->enableCalled_) {
                c->enableCalled_ = false;
                world_->componentOff(c);
                c->onDisable();
            }
        }
    }
}

void GameObject::attach(std::unique_ptr<Component> c, std::type_index type) {
    c->owner_ = this;
    c->type_ = world_->registry().find(type);
    c->attachSlot(&world_->slots());
    Component* raw = c.get();
    components_.push_back(std::move(c));
    world_->componentAttached(raw);
}

Component* GameObject::addComponent(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    std::type_index t = typeid(*raw);
    attach(std::move(c), t);
    return raw;
}

Component* findOpReceiver(GameObject& object, const std::string& op) {
    for (auto& c : object.components())
        if (!c->destroyRequested() && c->typeInfo() && c->typeInfo()->findOp(op)) return c.get();
    return nullptr;
}

}  // namespace sr
