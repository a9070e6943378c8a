/*
 * Lets an animation test run frames and then read back which events fired, on which frame and at
 * what clip time. AnimWorld fills the registry first, the recorder's two operations included,
 * since the world is built on it; the systems join last. A clip event that names Mark or Note ends
 * in record(), which appends one Call to the list the test compares.
 */
#pragma once
// A world with the presentation types and systems, and a recorder whose operations clip events
// call.

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/anim_types.h"
#include "engine/anim/animation.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_types.h"
#include "engine/core/world.h"
#include "engine/data/type_builder.h"
#include "engine/render/presentation.h"
#include "engine/render/render_types.h"
#include "engine/ui/ui_types.h"

namespace sr::test {

class EventRecorder : public Component {
public:
    struct Call {
        std::string op;
        uint64_t frame;
        float clipTime;
    };
    std::vector<Call> calls;
    void Mark() { record("Mark"); }
    void Note(const std::string& s) { record("Note:" + s); }
    unsigned frameCallbacks() const override { return 0; }

private:
    void record(const std::string& op) {
        auto* a = gameObject().getComponent<Animation>();
        // Without an Animation on the same object the time is -1, which no clip position can be
        // mistaken for.
        calls.push_back({op, world().clock().frameCount, a ? a->time() : -1.0f});
    }
};

struct AnimWorld {
    TypeRegistry registry;
    std::unique_ptr<World> world;
    PresentationSystems systems;

    AnimWorld() {
        registerUiTypes(registry);
        registerAnimTypes(registry);
        registerAudioTypes(registry);
        registerRenderTypes(registry);
        TypeBuilder<EventRecorder>(registry, "EventRecorder").op("Mark", &EventRecorder::Mark).op("Note", &EventRecorder::Note);
        world = std::make_unique<World>(registry);
        systems.addTo(*world);
    }
    ~AnimWorld() {
        // Members die in reverse order, so systems would go before world; resetting here ends the
        // world while its systems still exist.
        world.reset();
    }
};

// A clip moving the object's local y from `from` to `to` over `length` seconds, linearly.
inline ClipPtr riseClip(const std::string& name, float from, float to, float length = 1.0f,
                        WrapMode wrap = WrapMode::Once) {
    auto c = std::make_shared<AnimationClip>();
    c->name = c->assetName = name;
    c->length = length;
    c->wrapMode = wrap;
    c->tracks.push_back({"", ClipProperty::PositionY, AnimationCurve::linear(0, from, length, to), "", 0});
    return c;
}

}  // namespace sr::test
