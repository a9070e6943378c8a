#include "engine/core/game_object.h"

#include "engine/core/type_registry.h"

#include <algorithm>
#include <memory>
#include <vector>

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

namespace {

// The components an object's switch-off reaches, gathered before any onDisable runs. An onDisable
// may switch off more objects, so each nesting level has a list of its own; the lists keep their
// storage, so switching objects off during play allocates nothing once they have grown.
class DisableLists {
public:
    std::vector<Component*>& enter() {
        if (depth_ == levels_.size()) levels_.push_back(std::make_unique<std::vector<Component*>>());
        std::vector<Component*>& l = *levels_[depth_++];
        l.clear();
        return l;
    }
    void leave() { levels_[--depth_]->clear(); }

private:
    std::vector<std::unique_ptr<std::vector<Component*>>> levels_;  // stable while deeper levels grow
    size_t depth_ = 0;
};

DisableLists& disableLists() {
    static thread_local DisableLists lists;
    return lists;
}

}  // namespace

// The subtree whose effective state follows this object: children that are themselves inactive
// stay as they are. Visited in place, parents before children.
template <class F>
void GameObject::forEachFollower(F&& visit) {
    visit(*this);
    for (Transform* t : transform_.children()) {
        GameObject& child = t->gameObject();
        if (child.activeSelf_) child.forEachFollower(visit);
    }
}

void GameObject::propagateActive(bool nowActive) {
    if (nowActive) {
        // Queuing runs no game code, so the tree cannot change under the walk; the callbacks run
        // when the outermost creation batch ends.
        const bool batch = !world_->creating();
        if (batch) world_->beginCreation();
        forEachFollower([&](GameObject& o) {
            for (auto& c : o.components_)
                if (!c->destroyRequested()) world_->queueActivation(c.get());
        });
        if (batch) world_->endCreation();
        return;
    }
    // onDisable runs game code that may change the tree: gather first, then call.
    DisableLists& lists = disableLists();
    std::vector<Component*>& affected = lists.enter();
    forEachFollower([&](GameObject& o) {
        for (auto& c : o.components_)
            if (!c->destroyRequested()) affected.push_back(c.get());
        world_->objectDeactivated(&o);
    });
    for (Component* c : affected) {
        if (c->enableCalled_) {
            c->enableCalled_ = false;
            world_->componentOff(c);
            c->onDisable();
        }
    }
    lists.leave();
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
