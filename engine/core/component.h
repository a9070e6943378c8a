#pragma once
// A component lives on one GameObject. Behaviours are components that override the lifecycle
// calls below; the world calls them in the order written in docs/frame-order.md.

#include <string>

#include "engine/core/handle.h"

namespace sr {

class GameObject;
class Transform;
class World;
class Collider;
struct Collision;
struct TypeInfo;
class TypeRegistry;

class Component : public Object {
public:
    ~Component() override = default;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    World& world() const;
    const TypeInfo* typeInfo() const { return type_; }
    const std::string& typeName() const;

    bool enabled() const { return enabled_; }
    // Enabling or disabling runs onEnable/onDisable inside the call when the object is active.
    void setEnabled(bool enabled);
    bool isActiveAndEnabled() const;
    bool started() const { return started_; }
    bool awoken() const { return awoken_; }

    // --- lifecycle, called by the world ---
    // Creation: once, when the component first exists on an active object (for a whole template or
    // scene, after every field and reference of it is set, in execution order).
    virtual void awake() {}
    virtual void onEnable() {}
    // Once, before the first update or fixed update this component takes part in.
    virtual void start() {}
    virtual void update() {}
    virtual void fixedUpdate() {}
    virtual void lateUpdate() {}
    virtual void onDisable() {}
    // At the end of the frame in which the object or component was destroyed (only if awoken).
    virtual void onDestroy() {}
    // Contacts, delivered after the physics step.
    virtual void onTriggerEnter(Collider& /*other*/) {}
    virtual void onTriggerExit(Collider& /*other*/) {}
    virtual void onCollisionEnter(const Collision& /*collision*/) {}
    virtual void onCollisionExit(const Collision& /*collision*/) {}
    virtual void onAppPause(bool /*paused*/) {}
    virtual void onAppQuit() {}

    // Which callbacks this type overrides is found once per type by the world, so per-frame walks
    // skip components that do nothing there. Types may declare it themselves for speed.
    enum Callback : unsigned {
        kUpdate = 1u << 0,
        kFixedUpdate = 1u << 1,
        kLateUpdate = 1u << 2,
    };
    virtual unsigned frameCallbacks() const { return kUpdate | kFixedUpdate | kLateUpdate; }
    // Which of those this one component takes for now (all, to begin with): a behaviour that
    // idles for long spells (a loose cube until a magnet pulls it) leaves the walks meanwhile, so
    // a long level's idle copies cost nothing a frame. Taken up during a walk of that callback,
    // it joins from the next walk of it (as a component switched on does).
    void setFrameCallbacksOn(unsigned callbacks);
    unsigned frameCallbacksOn() const { return callbacksOn_; }
    // The order components were added to the world in: the order every walk of them keeps.
    uint64_t creationSeq() const { return creationSeq_; }

private:
    friend class GameObject;
    friend class World;
    friend class ComponentIndex;
    GameObject* owner_ = nullptr;
    const TypeInfo* type_ = nullptr;
    uint64_t creationSeq_ = 0;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableCalled_ = false;  // onEnable ran and onDisable has not since
    bool destroyCalled_ = false;
    bool startQueued_ = false;
    unsigned callbacksOn_ = kUpdate | kFixedUpdate | kLateUpdate;
    uint64_t typeSlots_ = 0;  // the world's per-type lists this component is in (slots below 64)
};

}  // namespace sr
