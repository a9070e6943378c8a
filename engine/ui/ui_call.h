#pragma once
// A call bound in data: {"target": "Path/To/Object", "op": "OperationName", "arg": value}.
// The operation must be registered by a component of the target object; an unknown name is a load
// error naming the file and the JSON path, never a silent no-op. "target" defaults to ".", the top
// object of the file.

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/value.h"
#include "engine/data/field_codec_fwd.h"

namespace sr {

struct UiCall {
    Handle<GameObject> target;
    std::string op;
    Value arg;
    Handle<Component> receiver;  // the component of `target` that registered `op`

    // Calls the operation now. Returns false (and logs) when the target is gone or lacks it.
    // `caller` is the component whose binding this is: a call never lands back on it (a button
    // bound to "Click" of its own object means the other component's Click, not itself).
    bool invoke(World& world, const Component* caller = nullptr) const;
};

// Runs each call in order, on behalf of `caller` (see UiCall::invoke).
void invokeAll(World& world, const std::vector<UiCall>& calls, const Component* caller = nullptr);

// The first live component of `object` that registers `op`, passing over `skip`.
Component* opReceiverOtherThan(GameObject& object, const std::string& op, const Component* skip);

template <>
struct FieldCodec<UiCall> {
    static std::string name() { return "operation binding {target, op, arg}"; }
    static bool read(JsonIn j, UiCall& v, LoadContext& ctx, std::string& err);
    static void write(const UiCall& v, JsonOut j);
};

}  // namespace sr
