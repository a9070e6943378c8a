#pragma once
// Animator: a state machine of clips. Its controller (asset kind "controller",
// content/controllers/*.json) names the states (a clip each, looping or not, with a speed), the
// bool parameters with their starting values, and the transitions:
//
//   {"parameters": {"IsOnGround": true}, "default": "Run",
//    "states": [{"name": "Run", "clip": "character_run", "loop": true},
//               {"name": "Fall", "clip": "character_fall", "loop": true, "speed": 1.5}],
//    "transitions": [{"from": "Run", "to": "Fall", "when": {"IsOnGround": false}},
//                    {"from": "Fall", "to": "Run", "when": {"IsOnGround": true}},
//                    {"from": "Land", "to": "Run", "exitTime": 1.0}]}
//
// "from": "Any" leaves any state but the target. A transition fires when all its conditions hold
// and, with an exit time, once the state has played that fraction of its clip; the first such
// transition in file order wins. Switching is immediate (no blending). play(state) jumps to a
// state from its beginning.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/anim/clip.h"
#include "engine/core/component.h"

namespace sr {

class TypeRegistry;

struct AnimatorState {
    std::string name;
    ClipPtr clip;
    bool loop = false;
    float speed = 1.0f;
};

struct AnimatorTransition {
    int from = -1;  // -1: any state
    int to = 0;
    std::vector<std::pair<std::string, bool>> conditions;
    float exitTime = -1.0f;  // normalised time of the state; negative: none
};

class AnimatorController {
public:
    static constexpr const char* kAssetKind = "controller";
    std::string assetName;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    std::map<std::string, bool> parameters;
    int defaultState = 0;

    int findState(const std::string& name) const;
};
using ControllerPtr = std::shared_ptr<const AnimatorController>;

std::shared_ptr<const void> loadControllerAsset(const nlohmann::json& def, const std::string& name, LoadContext& ctx);

class Animator : public Component {
public:
    ControllerPtr controller;
    float speed = 1.0f;

    void setBool(const std::string& name, bool value);
    bool getBool(const std::string& name) const;
    // Jumps to the state, from its beginning. False (and a log line) for an unknown state.
    bool play(const std::string& state);
    // The current state's name ("" without a controller).
    std::string currentState() const;
    bool isInState(const std::string& state) const { return currentState() == state; }
    float normalizedTime() const { return playback_.normalizedTime(); }

    // Called by the AnimationSystem.
    void advance(float dt);

    void awake() override;
    unsigned frameCallbacks() const override { return 0; }
    static void reflect(TypeRegistry& r);

    void Play(const std::string& state) { play(state); }

private:
    void enter(int state);
    std::map<std::string, bool> params_;
    int current_ = -1;
    ClipPlayback playback_;
};

}  // namespace sr
