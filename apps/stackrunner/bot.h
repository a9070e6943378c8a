#pragma once
// The bot: plays a level headless with no person at the controls. Every frame it looks at the
// track ahead (the tagged objects of the scene: loose cubes, gems, magnets, walls, lava, moving
// walls where they will be), plans a sideways path through it and drags the pointer to follow
// that path, exactly as a player's finger would. Fixed frame time and a fresh save make a run a
// pure function of the level (and seed).

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

namespace sr {
class World;
class Input;
}  // namespace sr

namespace sr::app {

// Chooses where the stack should be and moves the pointer there. Call before every frame.
class BotPilot {
public:
    void drive(World& world);
    // The sideways target the last plan chose (player-local x).
    float target() const { return target_; }
    bool started() const { return started_; }
    // The pointer events given so far, as an input timeline (`--input` replays it).
    const nlohmann::json& timeline() const { return timeline_; }

private:
    long frame_ = 0;
    bool started_ = false;
    bool held_ = false;
    bool tapDown_ = false;
    float pointerX_ = 0.0f;
    float target_ = 0.0f;
    nlohmann::json timeline_ = nlohmann::json::array();
    void down(World& w, glm::vec2 p);
    void move(World& w, glm::vec2 p);
    void up(World& w, glm::vec2 p);
};

struct BotRunSetup {
    int scene = -1;                 // scene index to play
    std::string sceneFile;          // or a scene file outside the list (a test track)
    std::optional<int> seed;        // stored seed for the generated scene
    int level = 1;                  // the saved level number the run starts at
    std::string contentDir;
    double maxSeconds = 120.0;      // a run still going after this is a "timeout"
    bool check = false;             // check the run's invariants every frame
    std::string recordFile;         // write the run's pointer timeline here
};

struct BotRunResult {
    std::string outcome = "timeout";  // win | death | timeout | error
    int multiplier = 0;
    int gems = 0;        // gems picked up
    int gemsWon = 0;     // the run's gems after the multiplier
    int stack = 0;       // cubes on the stack at the end
    int maxStack = 0;
    double seconds = 0.0;  // from the start of the run to its end
    std::vector<std::string> violations;  // broken invariants (with --check)
    nlohmann::json track;  // what the level holds: cubes, walls, gems, hazards, ... at its start
    std::string error;
    nlohmann::json toJson(const BotRunSetup& setup) const;
};

// Plays one run in a fresh game with a fresh save.
BotRunResult playBotRun(const BotRunSetup& setup);

// `stackrunner bot ...`: parses its arguments and prints one JSON line per run.
int runBotCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace sr::app
