#pragma once
// A scripted timeline of pointer and key events, for headless runs and scenario tests:
// [{"t": 0.5, "type": "down", "x": 540, "y": 300}, {"t": 0.6, "type": "move", ...},
//  {"t": 0.7, "type": "up", ...}, {"t": 1.0, "type": "key", "key": "space"},
//  {"t": 1.2, "type": "keydown", "key": "right"}, {"t": 1.5, "type": "keyup", "key": "right"}]
// "key" is a press and release in one frame; "keydown"/"keyup" hold a key in between.
// Positions are pixels with (0, 0) at the bottom-left. Events are fed before the first frame
// that starts at or after their time.

#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace sr {
class Input;
}

namespace sr::app {

struct InputEvent {
    enum class Type { Down, Move, Up, Key, KeyDown, KeyUp };
    double t = 0;
    Type type = Type::Down;
    glm::vec2 pos{0.0f};
    std::string key;
};

class InputScript {
public:
    bool load(const std::string& file, std::string& error);
    // Feeds every event due at game time `now`.
    void feed(double now, Input& input);
    bool done() const { return next_ >= events_.size(); }
    const std::vector<InputEvent>& events() const { return events_; }

private:
    std::vector<InputEvent> events_;
    size_t next_ = 0;
};

}  // namespace sr::app
