#pragma once
// Stand-ins the test track uses until the HUD and the shop exist: a tap anywhere starts the run
// (the HUD's start screen will do this) and, once the run has ended, a tap plays the track again;
// and a minimum start-cube upgrade so the track is playable on a fresh save.

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace sr {

class TypeRegistry;

class TouchToStart : public Component {
public:
    // Shown until the run starts ("Tap to start"), and again when a tap will restart it.
    Handle<GameObject> Hint;
    // Seconds after the end of the run before a tap restarts it.
    float RestartDelay = 1.5f;

    void update() override;
    unsigned frameCallbacks() const override { return kUpdate; }
    static void reflect(TypeRegistry& registry);

private:
    float endedFor_ = 0.0f;
};

// Lends the start-cube upgrade for as long as its scene lives: the saved value is put back when
// the scene ends or the app quits, so playing the test track never hands out upgrades for good.
class DevStartCubes : public Component {
public:
    // The start-cube upgrade level to ensure (cubes at start = level + 1).
    int Level = 4;
    void awake() override;
    void onDestroy() override { giveBack(); }
    void onAppQuit() override { giveBack(); }
    unsigned frameCallbacks() const override { return 0; }
    static void reflect(TypeRegistry& registry);

private:
    void giveBack();
    bool lent_ = false;
    bool hadValue_ = false;
    int savedLevel_ = 0;
};

}  // namespace sr
