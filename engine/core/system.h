#pragma once
// An engine subsystem hooked into the frame at fixed points (see docs/frame-order.md).

namespace sr {

class World;

class System {
public:
    virtual ~System() = default;
    // After the fixed updates of one physics step: step the simulation and deliver contacts.
    virtual void fixedStep(World&, float /*dt*/) {}
    // After update, routines and delayed calls.
    virtual void animate(World&, float /*dt*/) {}
    // After late update.
    virtual void render(World&) {}
    // Right before a scene load destroys the old scene's objects, and after the new one is built.
    virtual void sceneUnloading(World&) {}
    virtual void sceneLoaded(World&) {}
};

}  // namespace sr
