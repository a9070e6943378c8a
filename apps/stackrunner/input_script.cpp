/*
 * Reads a JSON list of timed input events and replays it into the game's Input. Loading checks
 * each entry in turn and stops at the first bad one, with an error that gives the file and the
 * entry's index. The accepted events are then sorted by time and a cursor is set to the first.
 * Each feed call moves that cursor forward over whatever has come due, so load must succeed before
 * feeding starts, and time that runs backwards replays nothing.
 */
#include "apps/stackrunner/input_script.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/input.h"
#include "engine/data/content.h"

namespace sr::app {

bool InputScript::load(const std::string& file, std::string& error) {
    nlohmann::json j;
    std::string err;
    // The comma expression sets the message and still returns false.
    if (!Content::readJsonFile(file, j, err)) return error = file + ": " + err, false;
    if (!j.is_array()) return error = file + ": expected a list of events", false;
    events_.clear();
    for (size_t i = 0; i < j.size(); ++i) {
        const auto& e = j[i];
        std::string where = file + ": /" + std::to_string(i) + ": ";
        if (!e.is_object()) return error = where + "expected an event object", false;
        InputEvent ev;
        if (!e.contains("t") || !e["t"].is_number() || e["t"].get<double>() < 0)
            return error = where + "\"t\" must be a time in seconds (0 or more)", false;
        ev.t = e["t"].get<double>();
        if (!e.contains("type") || !e["type"].is_string())
            return error = where + "\"type\" must be one of down, move, up, key, keydown, keyup", false;
        std::string type = e["type"].get<std::string>();
        if (type == "down") ev.type = InputEvent::Type::Down;
        else if (type == "move") ev.type = InputEvent::Type::Move;
        else if (type == "up") ev.type = InputEvent::Type::Up;
        else if (type == "key") ev.type = InputEvent::Type::Key;
        else if (type == "keydown") ev.type = InputEvent::Type::KeyDown;
        else if (type == "keyup") ev.type = InputEvent::Type::KeyUp;
        else return error = where + "unknown event type '" + type + "' (expected down, move, up, key, keydown, keyup)", false;
        const bool keyEvent = ev.type == InputEvent::Type::Key || ev.type == InputEvent::Type::KeyDown ||
                              ev.type == InputEvent::Type::KeyUp;
        if (keyEvent) {
            if (!e.contains("key") || !e["key"].is_string() || e["key"].get<std::string>().empty())
                return error = where + "a key event needs \"key\", e.g. \"space\"", false;
            ev.key = e["key"].get<std::string>();
        } else {
            // Written as a negated <= so that NaN fails too; a plain > 1e7 would let it through.
            for (const char* axis : {"x", "y"})
                if (e.contains(axis) && (!e[axis].is_number() || !(std::abs(e[axis].get<double>()) <= 1e7)))
                    return error = where + "\"" + axis + "\" must be a number of pixels (at most 1e7 either way)", false;
            // A missing axis counts as 0, so an event without x or y lands at (0, 0).
            ev.pos = {e.value("x", 0.0f), e.value("y", 0.0f)};
        }
        // Catches misspelt names. A known name that the event's type doesn't use, such as x on a
        // key event, is accepted and ignored.
        for (auto& [k, v] : e.items())
            if (k != "t" && k != "type" && k != "x" && k != "y" && k != "key")
                return error = where + "unknown key '" + k + "'", false;
        events_.push_back(ev);
    }
    // Stable, so events with equal times keep their file order: a down and an up both at 0.5 still
    // arrive as down, then up.
    std::stable_sort(events_.begin(), events_.end(), [](const InputEvent& a, const InputEvent& b) { return a.t < b.t; });
    next_ = 0;
    return true;
}

void InputScript::feed(double now, Input& input) {
    // The small tolerance absorbs rounding in summed frame times: at now = 0.4999995 an event at
    // 0.5 is already due. A long frame feeds several events in one call.
    while (next_ < events_.size() && events_[next_].t <= now + 1e-6) {
        const InputEvent& e = events_[next_++];
        switch (e.type) {
            case InputEvent::Type::Down: input.pointerDown(e.pos); break;
            case InputEvent::Type::Move: input.pointerMove(e.pos); break;
            case InputEvent::Type::Up: input.pointerUp(e.pos); break;
            case InputEvent::Type::Key:
                // A press: down this frame, released before the next.
                input.keyDown(e.key);
                input.keyUp(e.key);
                break;
            case InputEvent::Type::KeyDown: input.keyDown(e.key); break;
            case InputEvent::Type::KeyUp: input.keyUp(e.key); break;
        }
    }
}

}  // namespace sr::app
