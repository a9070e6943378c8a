#pragma once
// Stand-ins the test track uses until the HUD and the shop exist: a tap anywhere starts the run
// (the HUD's start screen will do this), and a minimum start-cube upgrade so the track is
// playable on a fresh save.

#include "engine/core/component.h"

namespace sr {

class TypeRegistry;

class TouchToStart : public Component {
public:
    void update() override;
    unsigned frameCallbacks() const override { return kUpdate; }
    static void reflect(TypeRegistry& registry);
};

class DevStartCubes : public Component {
public:
    // The start-cube upgrade level to ensure (cubes at start = level + 1).
    int Level = 4;
    void awake() override;
    unsigned frameCallbacks() const override { return 0; }
    static void reflect(TypeRegistry& registry);
};

}  // namespace sr
