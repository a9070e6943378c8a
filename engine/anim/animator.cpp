/*
 * Loads controllers from JSON and runs them as state machines. The loader turns state names into
 * indices, so transitions compare integers while playing. Each advance steps the current state's
 * clip and then takes at most one transition. enter is the one place that changes the state, and
 * play, the first advance and the transitions all go through it. Parameter values start as a copy
 * of the controller's, made in awake, and setBool changes that copy.
 */
#include "engine/anim/animator.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/data/asset_reader.h"
#include "engine/data/type_builder.h"

namespace sr {

int AnimatorController::findState(const std::string& name) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return int(i);
    return -1;
}

// States and parameters are read before the parts that refer to them, as default, from, to and
// when are checked against what has been loaded so far. An error does not end the load: reading
// goes on, so one pass can report several mistakes, and in.ok() decides at the end whether a
// controller is returned.
std::shared_ptr<const void> loadControllerAsset(const nlohmann::json& def, const std::string& name, LoadContext& ctx) {
    AssetReader in(def, ctx, "controller", {"parameters", "default", "states", "transitions"});
    auto c = std::make_shared<AnimatorController>();
    c->assetName = name;
    if (in.has("parameters")) {
        PathScope s(ctx, "parameters");
        JsonIn p = in.at("parameters");
        if (!p.is_object()) ctx.error("expected an object of bool parameters, got " + jsonKind(p));
        else
            for (auto& [k, v] : p.items()) {
                PathScope ps(ctx, k);
                if (!v.is_boolean()) ctx.error("expected a boolean starting value, got " + jsonKind(v));
                else c->parameters[k] = v.get<bool>();
            }
    }
    if (in.has("states")) {
        PathScope s(ctx, "states");
        JsonIn list = in.at("states");
        for (size_t i = 0; list.is_array() && i < list.size(); ++i) {
            PathScope item(ctx, i);
            AssetReader sr(list[i], ctx, "state", {"name", "clip", "loop", "speed"});
            AnimatorState st;
            if (!sr.get("name", st.name) || st.name.empty()) {
                ctx.error("a state needs a \"name\"");
                continue;
            }
            // The duplicate is reported and still added; lookups by name keep finding the first.
            if (c->findState(st.name) >= 0) ctx.error("state '" + st.name + "' is defined twice");
            sr.get("clip", st.clip);
            sr.get("loop", st.loop);
            sr.getIn("speed", st.speed, -100.0f, 100.0f);
            c->states.push_back(std::move(st));
        }
        if (!list.is_array()) ctx.error("expected a list of states, got " + jsonKind(list));
    }
    if (c->states.empty()) ctx.error("a controller needs at least one state");
    std::string def0;
    if (in.get("default", def0)) {
        c->defaultState = c->findState(def0);
        if (c->defaultState < 0) {
            PathScope s(ctx, "default");
            ctx.error("no state named '" + def0 + "'");
            c->defaultState = 0;
        }
    }
    if (in.has("transitions")) {
        PathScope s(ctx, "transitions");
        JsonIn list = in.at("transitions");
        for (size_t i = 0; list.is_array() && i < list.size(); ++i) {
            PathScope item(ctx, i);
            AssetReader tr(list[i], ctx, "transition", {"from", "to", "when", "exitTime"});
            AnimatorTransition t;
            std::string from, to;
            // A missing "from" means any state too, since t.from then keeps its -1.
            if (tr.get("from", from) && from != "Any") {
                t.from = c->findState(from);
                // The -1 of a failed lookup would read as "any state", so the transition is
                // dropped instead of being added.
                if (t.from < 0) {
                    PathScope p(ctx, "from");
                    ctx.error("no state named '" + from + "' (or \"Any\")");
                    continue;
                }
            }
            if (!tr.get("to", to) || (t.to = c->findState(to)) < 0) {
                PathScope p(ctx, "to");
                ctx.error("a transition needs \"to\", the name of a state");
                continue;
            }
            if (tr.has("when")) {
                PathScope w(ctx, "when");
                JsonIn when = tr.at("when");
                if (!when.is_object()) ctx.error("expected an object of {parameter: value}, got " + jsonKind(when));
                else
                    for (auto& [k, v] : when.items()) {
                        PathScope p(ctx, k);
                        if (!v.is_boolean()) ctx.error("expected a boolean, got " + jsonKind(v));
                        else if (!c->parameters.count(k)) ctx.error("unknown parameter '" + k + "' (declare it in \"parameters\")");
                        else t.conditions.emplace_back(k, v.get<bool>());
                    }
            }
            tr.getIn("exitTime", t.exitTime, -1.0f, 100.0f);
            c->transitions.push_back(std::move(t));
        }
    }
    if (!in.ok()) return nullptr;
    return c;
}

void Animator::setBool(const std::string& name, bool value) {
    if (controller && !controller->parameters.count(name)) {
        Log::error("Animator on '" + gameObject().name() + "': unknown parameter '" + name + "'");
        return;
    }
    params_[name] = value;
}

// Looks at this object's own value first, then at the controller's starting value, which covers a
// controller assigned after awake. A name found in neither reads as false.
bool Animator::getBool(const std::string& name) const {
    auto it = params_.find(name);
    if (it != params_.end()) return it->second;
    if (controller) {
        auto d = controller->parameters.find(name);
        if (d != controller->parameters.end()) return d->second;
    }
    return false;
}

bool Animator::play(const std::string& state) {
    int s = controller ? controller->findState(state) : -1;
    if (s < 0) {
        Log::error("Animator on '" + gameObject().name() + "': no state named '" + state + "'");
        return false;
    }
    enter(s);
    return true;
}

std::string Animator::currentState() const {
    if (!controller) return {};
    // Before the first advance nothing has been entered, so the state about to be entered is
    // reported.
    int s = current_ >= 0 ? current_ : controller->defaultState;
    return s < int(controller->states.size()) ? controller->states[size_t(s)].name : std::string();
}

void Animator::enter(int s) {
    current_ = s;
    const AnimatorState& st = controller->states[size_t(s)];
    playback_.clip = st.clip;
    playback_.speed = st.speed;
    // Once would set finished at the end, after which step does nothing. ClampForever keeps
    // stepping and posing the last frame until a transition leaves the state.
    playback_.wrap = st.loop ? WrapMode::Loop : WrapMode::ClampForever;
    playback_.restart();
}

void Animator::advance(float dt) {
    if (!controller || controller->states.empty()) return;
    if (current_ < 0) enter(controller->defaultState);
    const int before = current_;
    // Worked out anew each frame, so a change of speed takes effect at once: a state speed of 1.5
    // under an animator speed of 2 plays at 3.
    playback_.speed = controller->states[size_t(current_)].speed * speed;
    playback_.step(dt, gameObject(), world());
    if (current_ != before) return;  // an event jumped elsewhere
    for (auto& t : controller->transitions) {
        if (t.from >= 0 && t.from != current_) continue;
        // Without this, an "Any" transition whose conditions go on holding would restart its own
        // target each frame. A transition that names the same state in "from" and "to" is still
        // allowed to restart it.
        if (t.from < 0 && t.to == current_) continue;
        bool ok = true;
        for (auto& [name, value] : t.conditions)
            if (getBool(name) != value) ok = false;
        // With a 2 s clip, an exit time of 0.75 is reached at 1.5 s. A looping state's normalised
        // time grows past 1, so 2.5 means two and a half rounds, while a state that does not loop
        // stops at 1. A state without a clip, or with one of zero length, counts as 1 from the
        // start.
        if (ok && t.exitTime >= 0.0f && playback_.normalizedTime() + 1e-5f < t.exitTime) ok = false;
        if (ok) {
            // The new clip gets its first step in the next advance, and the break keeps one frame
            // from running through several states.
            enter(t.to);
            break;
        }
    }
}

void Animator::awake() {
    // Replaces the whole map, so with a controller set, values given by setBool before awake are
    // lost.
    if (controller) params_ = controller->parameters;
}

void Animator::reflect(TypeRegistry& r) {
    TypeBuilder<Animator> b(r, "Animator");
    b.field("controller", &Animator::controller).field("speed", &Animator::speed).op("Play", &Animator::Play);
    for (auto& f : b.info().fields) {
        if (f.name != "controller") continue;
        auto inner = f.read;
        f.read = [inner](Component& c, const json& j, LoadContext& ctx, std::string& err) {
            if (!inner(c, j, ctx, err)) return false;
            // Checks the clip of each state, not just the default one, so an event without a
            // receiver is reported at load and not when its state is first entered.
            ctx.defer([&c](LoadContext& ctx) {
                auto& a = static_cast<Animator&>(c);
                if (!a.controller) return;
                for (auto& st : a.controller->states)
                    if (st.clip) checkClipEvents(*st.clip, c.gameObject(), ctx);
            });
            return true;
        };
    }
}

}  // namespace sr
