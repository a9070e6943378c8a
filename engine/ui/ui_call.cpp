/*
 * Binds an operation named in data to a component and runs it. Reading parses the JSON at once but
 * leaves the target to a callback given to the load context, which fills in target and receiver
 * only after the operation and argument check out. invoke then calls that receiver, or searches
 * the target again when the receiver is gone, and invokeAll does so for a whole list. The
 * component that owns a binding is passed over both at load and at call time.
 */
#include "engine/ui/ui_call.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/field_codec.h"
#include "engine/ui/button.h"

namespace sr {

// Components are tried in the object's order and the first match wins, so that order decides
// between two that register the same operation.
Component* opReceiverOtherThan(GameObject& object, const std::string& op, const Component* skip) {
    for (auto& c : object.components())
        if (c.get() != skip && !c->destroyRequested() && c->typeInfo() && c->typeInfo()->findOp(op)) return c.get();
    return nullptr;
}

namespace {

// Tests whether the slot's address lies in the list's storage, not whether an equal call is in it:
// two identical bindings on different buttons still have different owners.
bool holds(const std::vector<UiCall>& list, const UiCall* slot) {
    return !list.empty() && slot >= list.data() && slot < list.data() + list.size();
}

// The button or event trigger of `object` whose bindings hold `slot`, if any: a binding must not
// resolve to the component it belongs to, or pressing it would press itself without end.
const Component* bindingOwner(GameObject& object, const UiCall* slot) {
    for (auto& c : object.components()) {
        if (auto* b = dynamic_cast<const Button*>(c.get()); b && holds(b->onClick, slot)) return b;
        if (auto* t = dynamic_cast<const EventTrigger*>(c.get()))
            for (auto* list : {&t->pointerEnter, &t->pointerExit, &t->pointerDown, &t->pointerUp, &t->pointerClick,
                               &t->drag})
                if (holds(*list, slot)) return t;
    }
    return nullptr;
}

}  // namespace

bool UiCall::invoke(World& world, const Component* caller) const {
    Component* c = receiver.get();
    GameObject* t = target.get();
    // The stored receiver is preferred. If it has been destroyed or is the caller itself, the
    // target is searched by operation name, so a replacement component can take over.
    if (!c || c == caller) c = t ? opReceiverOtherThan(*t, op, caller) : nullptr;
    if (!c) {
        // Separates the two failures for the log: the caller is the only match, or there is no
        // match at all.
        if (t && caller && findOpReceiver(*t, op) == caller)
            Log::error("call '" + op + "' of '" + t->name() + "' names its own " + caller->typeName() +
                       "'s operation; not called (it would call itself)");
        else
            Log::error("call '" + op + "': its target object is gone or has no such operation");
        return false;
    }
    return world.callOp(*c, op, arg);
}

void invokeAll(World& world, const std::vector<UiCall>& calls, const Component* caller) {
    if (calls.empty()) return;
    // A call may change the list's owner (deactivate a panel...): walk a copy. The copies are
    // kept per nesting depth (a call may press another button), and assigning into a kept copy
    // reuses its storage, so hovering and pressing allocate nothing in steady play.
    static thread_local std::vector<std::vector<UiCall>> copies;
    static thread_local size_t depth = 0;
    // Growing the outer vector may move the inner ones, and a nested invokeAll can do that during
    // a call. The loop therefore indexes copies[mine] afresh and holds no reference to it.
    if (copies.size() <= depth) copies.resize(depth + 1);
    // Claims this level's copy; the decrement at the end must pair with it, or later calls would
    // start one level too deep.
    const size_t mine = depth++;
    copies[mine] = calls;
    for (size_t i = 0; i < copies[mine].size(); ++i) {
        // The call is moved out while it runs and then back, so its strings keep their storage for
        // the next assignment into this copy.
        UiCall call = std::move(copies[mine][i]);
        call.invoke(world, caller);
        copies[mine][i] = std::move(call);
    }
    --depth;
}

bool FieldCodec<UiCall>::read(JsonIn j, UiCall& v, LoadContext& ctx, std::string& err) {
    if (!j.is_object()) return err = "expected {\"target\": path, \"op\": name, \"arg\": value}, got " + jsonKind(j), false;
    // Unknown keys are refused so that a misspelt one is reported; "comment" is accepted and
    // ignored.
    for (auto& [key, x] : j.items())
        if (key != "target" && key != "op" && key != "arg" && key != "comment")
            return err = "unknown key '" + key + "' of an operation binding (expected: target, op, arg)", false;
    if (!j.contains("op") || !j["op"].is_string() || j["op"].get<std::string>().empty())
        return err = "an operation binding needs \"op\", the operation's name", false;
    std::string path = ".";
    if (j.contains("target")) {
        if (!j["target"].is_string()) return err = "expected \"target\" to be an object path, got " + jsonKind(j["target"]), false;
        path = j["target"].get<std::string>();
    }
    v.op = j["op"].get<std::string>();
    v.arg = {};
    bool hasArg = j.contains("arg") && !j["arg"].is_null();
    if (hasArg) {
        JsonIn a = j["arg"];
        if (a.is_boolean()) v.arg = a.get<bool>();
        else if (a.is_number_integer() || a.is_number_unsigned()) v.arg = int(a.get<int64_t>());
        else if (a.is_number_float()) v.arg = a.get<float>();
        else if (a.is_string()) v.arg = a.get<std::string>();
        else return err = "expected \"arg\" to be a boolean, number or string, got " + jsonKind(a), false;
    }
    // The callback writes through this address later, so v must stay where it is until the
    // references are resolved; a list that reallocates in between would leave the pointer
    // dangling.
    UiCall* slot = &v;
    std::string op = v.op;
    Value arg = v.arg;
    ctx.addReference(path, [slot, op, hasArg, path, arg](GameObject* target, std::string& e) {
        // An owner is found only if the target is the object that holds this binding; otherwise it
        // is null and no component is passed over.
        const Component* owner = bindingOwner(*target, slot);
        Component* c = opReceiverOtherThan(*target, op, owner);
        if (!c && owner && findOpReceiver(*target, op) == owner) {
            e = "operation '" + op + "' on '" + target->name() + "' (path '" + path + "') is only its own " +
                owner->typeName() + "'s: a binding cannot call the " + owner->typeName() +
                " it belongs to (it would call itself without end)";
            return false;
        }
        if (!c) {
            std::string known;
            // Lists the operations of each component and of its base types, so the error shows
            // which names would have worked.
            for (auto& comp : target->components())
                for (const TypeInfo* t = comp->typeInfo(); t; t = t->base)
                    for (auto& o : t->ops) known += (known.empty() ? "" : ", ") + o.name;
            e = "unknown operation '" + op + "' on '" + target->name() + "' (path '" + path + "')" +
                (known.empty() ? ": its components register no operations" : "; it has: " + known);
            return false;
        }
        const OpInfo* info = c->typeInfo()->findOp(op);
        if (hasArg && !info->takesArgument) {
            e = "operation '" + op + "' of " + c->typeName() + " takes no argument";
            return false;
        }
        if (std::string why; !argumentFits(*info, arg, why)) {
            e = why + " (" + c->typeName() + " of '" + target->name() + "')";
            return false;
        }
        // Set only after every check has passed, so a refused binding does not get a target or
        // receiver here.
        slot->target = Handle<GameObject>(target);
        slot->receiver = Handle<Component>(c);
        return true;
    });
    return true;
}

void FieldCodec<UiCall>::write(const UiCall& v, JsonOut j) {
    j.setObject();
    if (v.target) j["target"] = v.target->name();
    else j["target"] = ".";
    j["op"] = v.op;
    // "arg" is written only when the value holds one of these four types; otherwise the key is
    // left out.
    if (auto* b = std::get_if<bool>(&v.arg)) j["arg"] = *b;
    else if (auto* i = std::get_if<int>(&v.arg)) j["arg"] = *i;
    else if (auto* f = std::get_if<float>(&v.arg)) j["arg"] = *f;
    else if (auto* s = std::get_if<std::string>(&v.arg)) j["arg"] = *s;
}

}  // namespace sr
