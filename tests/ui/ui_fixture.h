/*
 * Tests construct the fixture, call makeCanvas once, then hang elements from the canvas with
 * image, passing either the canvas or an earlier element as parent. Objects are created through
 * the world, and the raw pointers handed back are for configuring them further.
 */
#pragma once
// A world with the presentation types and a screen-space canvas to build UI under.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/anim/anim_types.h"
#include "engine/audio/audio_types.h"
#include "engine/core/world.h"
#include "engine/data/type_builder.h"
#include "engine/render/presentation.h"
#include "engine/render/render_types.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_types.h"

namespace sr::test {

struct UiWorld {
    // Declared before world so that it is constructed first and destroyed last, since the world is
    // built from it.
    TypeRegistry registry;
    std::unique_ptr<World> world;
    // Null until makeCanvas runs; a second call repoints it to the newer canvas.
    GameObject* canvas = nullptr;

    explicit UiWorld(void (*extraTypes)(TypeRegistry&) = nullptr) {
        registerUiTypes(registry);
        registerAnimTypes(registry);
        registerAudioTypes(registry);
        registerRenderTypes(registry);
        // Extra component types join before the World is constructed, so it starts from a complete
        // registry.
        if (extraTypes) extraTypes(registry);
        world = std::make_unique<World>(registry);
    }

    Canvas* makeCanvas(glm::ivec2 screen, CanvasScaleMode mode = CanvasScaleMode::ScaleWithScreenSize) {
        world->input().setScreenSize(screen.x, screen.y);
        canvas = world->createObject("Canvas");
        auto* c = canvas->addComponent<Canvas>();
        c->scaleMode = mode;
        // Portrait reference: a 540x960 screen is exactly half of it on both axes.
        c->referenceResolution = {1080, 1920};
        return c;
    }

    // An element with an Image, laid out by anchors, pivot, size and position.
    GameObject* image(const std::string& name, GameObject* parent, glm::vec2 anchorMin, glm::vec2 anchorMax,
                      glm::vec2 pivot, glm::vec2 size, glm::vec2 pos) {
        // The parent is dereferenced here, so it must not be null.
        GameObject* o = world->createObject(name, &parent->transform());
        auto* rt = o->addComponent<RectTransform>();
        rt->anchorMin = anchorMin;
        rt->anchorMax = anchorMax;
        rt->pivot = pivot;
        rt->sizeDelta = size;
        rt->setAnchoredPosition(pos);
        o->addComponent<Image>();
        return o;
    }
};

}  // namespace sr::test
