// The level generator: the generated level's track, built from weighted pools of tile templates
// and a seed. The draws come from the world's random generator in a fixed order, so one seed and
// one set of authored pools always give the same track. The weight arithmetic is 32-bit float
// step by step (this file is built without contracting multiply-adds), as the game has always
// shared out the weights.

#include <string>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/debug_draw.h"
#include "game/levels/game_manager.h"

namespace sr {

void GameManager::GenerateLevel(int seed) {
    Random& random = world().random();
    random.seed(seed);
    generatedTiles_.clear();
    generatedSeed_ = seed;
    InstantiateSegment(SafeZone);

    const int b = random.range(MinMaxTileAmount.x, MinMaxTileAmount.y);
    Log::info(std::to_string(b));
    const int divisor = random.range(1, 3);
    long long c = b / divisor;  // wide: doubling must not wrap

    for (int count = 0; count < b;) {
        if (count == c) {
            InstantiateSegment(CheckPoint);
            // A first position of 0 would double to 0 for ever: one checkpoint, then no more.
            c = c == 0 ? b : 2 * c;
            continue;
        }
        const int d = random.range(0, 100);
        float e = float(d);
        size_t chosen = Segments.size();
        for (size_t n = 0; n < Segments.size(); ++n) {
            if (e < Segments[n].Chance) {
                chosen = n;
                break;
            }
            if (n + 1 == Segments.size()) Log::info("no chance");
            e = e - Segments[n].Chance;
        }
        if (chosen < Segments.size()) {
            MapSegment& S = Segments[chosen];
            InstantiateSegment(S.GetRandomPlatform(random));
            const float old = S.Chance;
            const float removed = old * (1.0f - S.DecreaseMultiplier);
            S.Chance = old - removed;
            for (size_t j = 0; j < Segments.size(); ++j) {
                if (j == chosen) continue;
                float& C = Segments[j].Chance;
                C = C + removed * (C / (100.0f - old));
            }
            if (!S.UseTile()) {
                const float r = S.Chance;
                for (size_t j = 0; j < Segments.size(); ++j) {
                    if (j == chosen) continue;
                    float& C = Segments[j].Chance;
                    C = C + r * (C / (100.0f - r));
                }
                Segments.erase(Segments.begin() + std::ptrdiff_t(chosen));
            }
        }
        ++count;
    }
    InstantiateSegment(FinishLine);
}

void GameManager::InstantiateSegment(const PrefabRef& Segment) {
    if (!Segment) {
        Log::error("GameManager: a tile template is missing; nothing is placed there");
        return;
    }
    glm::vec3 position(0.0f);
    glm::quat rotation(1.0f, 0.0f, 0.0f, 0.0f);
    if (GameObject* snap = CurrentSnapPoint.get()) {
        position = snap->transform().position();
        rotation = snap->transform().rotation();
    }
    GameObject* tile = world().instantiate(*Segment, position, rotation);
    if (!tile) return;
    generatedTiles_.emplace_back(tile);
    DebugDraw::Line(world(), glm::vec3(0.0f), position, glm::vec4(1.0f, 0.0f, 0.0f, 1.0f), 2.0f, false);
    // Only the tile's own children: a snap point deeper down belongs to something placed inside it.
    for (Transform* child : tile->transform().children()) {
        if (child->gameObject().name() == "snap point") {
            CurrentSnapPoint = &child->gameObject();
            break;
        }
    }
}

}  // namespace sr
