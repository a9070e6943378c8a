/*
 * Draws a world from above into an RGBA image and counts what it holds. One pass over the live
 * objects tallies them and turns them into polygons or discs on the x/z plane, with classify
 * choosing each mesh's kind. The shapes are then sorted by kind, the image is fitted to their
 * bounds, and each shape is filled by testing pixel centres, so a later shape simply overwrites an
 * earlier one. Counting and drawing are separate, so an object can be counted without being drawn.
 */
#include "apps/stackrunner/track_map.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/world.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "game/gameplay/finish_step.h"
#include "game/gameplay/moving_obstacle.h"
#include "game/gameplay/player_controller.h"
#include "game/gameplay/track_markers.h"
#include "game/levels/game_manager.h"

namespace sr::app {

namespace {

// In painting order: later kinds are drawn over earlier ones.
enum class Kind { Ground, Edge, Lava, Speed, ProgressEnd, Checkpoint, Turn, Finish, Path, Wall, MovingWall, Cube, Magnet, Gem, Start };

using RGB = std::array<std::uint8_t, 3>;
// The step matters only for Finish, where odd and even values take a lighter and a darker gold so
// that neighbouring steps stay distinct.
RGB colorOf(Kind k, int step) {
    switch (k) {
    case Kind::Ground: return {232, 236, 242};
    case Kind::Edge: return {242, 156, 192};
    case Kind::Lava: return {255, 106, 0};
    case Kind::Speed: return {43, 80, 200};
    case Kind::ProgressEnd: return {60, 203, 90};
    case Kind::Checkpoint: return {30, 140, 60};
    case Kind::Turn: return {70, 76, 90};
    case Kind::Finish: return step % 2 ? RGB{245, 197, 66} : RGB{214, 140, 36};
    case Kind::Path: return {190, 150, 220};
    case Kind::Wall: return {179, 38, 30};
    case Kind::MovingWall: return {142, 68, 173};
    case Kind::Cube: return {255, 210, 31};
    case Kind::Magnet: return {229, 57, 53};
    case Kind::Gem: return {25, 195, 240};
    case Kind::Start: return {20, 20, 30};
    }
    // Reached only by a value outside the enum. It stands after the switch, not in a default case,
    // so that a compiler can warn about a kind without a colour.
    return {255, 0, 255};
}

// Either a polygon or a disc: a radius above 0 selects the disc and its polygon stays empty. The y
// of each vec2 holds world z.
struct Shape {
    Kind kind;
    int step = 0;
    std::vector<glm::vec2> polygon;  // convex, in world x/z
    glm::vec2 centre{0.0f};
    float radius = 0.0f;             // a disc when above 0
};

GameObject* parentOf(const GameObject* o) {
    Transform* p = o->transform().parent();
    return p ? &p->gameObject() : nullptr;
}

// The outermost object up the chain with this tag: a wall template and its block are one wall.
bool isOutermostWithTag(const GameObject* o, const char* tag) {
    if (!o->compareTag(tag)) return false;
    for (const GameObject* p = parentOf(o); p; p = parentOf(p))
        if (p->compareTag(tag)) return false;
    return true;
}

// Climbs from a mesh's object to the root and stops at the first match, so an untagged child takes
// the kind of its nearest recognised ancestor. On one object the order of the tests decides: a
// wall on the ground layer is still a wall. On false, kind is left unset.
bool classify(const GameObject* o, int groundLayer, Kind& kind, int& step) {
    for (const GameObject* a = o; a; a = parentOf(a)) {
        if (a->getComponent<PlayerController>()) return false;  // the player and its stack
        if (a->compareTag("Collectible")) return kind = Kind::Cube, true;
        if (a->compareTag("Wall")) return kind = a->getComponent<MovingObstacle>() ? Kind::MovingWall : Kind::Wall, true;
        if (a->compareTag("Lava")) return kind = Kind::Lava, true;
        if (a->compareTag("Gem")) return kind = Kind::Gem, true;
        if (a->compareTag("Speed")) return kind = Kind::Speed, true;
        if (a->compareTag("Magnet")) return kind = Kind::Magnet, true;
        if (a->compareTag("Finish")) {
            const FinishStep* f = a->getComponent<FinishStep>();
            step = f ? f->Multiplier : 0;
            return kind = Kind::Finish, true;
        }
        if (a->getComponent<TurnPoint>()) return kind = Kind::Turn, true;
        if (a->getComponent<CheckPoint>()) return kind = Kind::Checkpoint, true;
        if (a->getComponent<ProgressEnd>()) return kind = Kind::ProgressEnd, true;
        if (groundLayer >= 0 && a->layer() == groundLayer) return kind = Kind::Ground, true;
    }
    return false;
}

// The cross product tells on which side of each edge the point lies; mixed signs mean outside.
// Either winding works, and points on an edge count as inside. For the unit square from (0,0), the
// point (0.5,0.5) gives 0.5 at every edge, while (2,0.5) gives 0.5 at the first and -1 at the
// second.
bool inside(const std::vector<glm::vec2>& poly, glm::vec2 p) {
    bool pos = false, neg = false;
    for (size_t i = 0; i < poly.size(); ++i) {
        const glm::vec2 a = poly[i], b = poly[(i + 1) % poly.size()];
        const float c = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        pos = pos || c > 0.0f;
        neg = neg || c < 0.0f;
    }
    return !(pos && neg);
}

}  // namespace

// maxPixels limits the scale by the longer side and must be above 0, since pixel positions are
// divided by that scale.
TrackMap drawTrackMap(World& world, int maxPixels) {
    std::vector<Shape> shapes;
    const int groundLayer = world.layerIndex("Ground");
    int cubes = 0, walls = 0, movingWalls = 0, lava = 0, gems = 0, speed = 0, magnets = 0, turns = 0, checkpoints = 0,
        steps = 0;
    std::set<int> stepMultipliers;  // a cap over the top step carries its multiplier again
    for (auto& owned : world.allObjects()) {
        GameObject* o = owned.get();
        if (o->destroyRequested() || !o->activeInHierarchy()) continue;
        if (o->getComponent<PlayerController>()) {
            const glm::vec3 p = o->transform().position();
            shapes.push_back({Kind::Start, 0, {}, {p.x, p.z}, 0.6f});
        }
        // Leaves out what hangs below the player, so that cubes it carries are not counted as
        // loose ones.
        if (o->getComponentInParent<PlayerController>()) continue;
        if (o->compareTag("Collectible")) ++cubes;
        if (isOutermostWithTag(o, "Wall")) ++(o->getComponent<MovingObstacle>() ? movingWalls : walls);
        if (isOutermostWithTag(o, "Lava")) ++lava;
        if (o->compareTag("Gem")) ++gems;
        if (o->compareTag("Speed")) ++speed;
        if (o->compareTag("Magnet")) ++magnets;
        if (const FinishStep* f = o->getComponent<FinishStep>()) stepMultipliers.insert(f->Multiplier);
        if (o->getComponent<TurnPoint>()) ++turns;
        if (o->getComponent<CheckPoint>()) {
            ++checkpoints;
            // A gate across the track: its banner is too thin to see from above.
            const glm::vec3 p = o->transform().position(), r = o->transform().right() * 3.3f,
                            f = o->transform().forward() * 0.3f;
            // The corners go round the rectangle in order, as the inside test needs: 6.6 units
            // across the track and 0.6 along it.
            shapes.push_back({Kind::Checkpoint, 0, {{p.x - r.x - f.x, p.z - r.z - f.z}, {p.x + r.x - f.x, p.z + r.z - f.z},
                                                    {p.x + r.x + f.x, p.z + r.z + f.z}, {p.x - r.x + f.x, p.z - r.z + f.z}}, {}, 0.0f});
        }
        if (const MovingObstacle* m = o->getComponent<MovingObstacle>()) {
            // Its whole path, as it will slide once the run starts.
            const glm::vec3 p = o->transform().position(), r = o->transform().right();
            // The object stands Offset along its right axis from the path's middle. With Offset 1
            // and Length 4 the path runs from 3 units on its left to 1 on its right.
            const glm::vec3 a = p - r * (m->Offset + 0.5f * m->Length), b = p + r * (0.5f * m->Length - m->Offset);
            const glm::vec3 side = o->transform().forward() * 0.15f;
            shapes.push_back({Kind::Path, 0, {{a.x - side.x, a.z - side.z}, {b.x - side.x, b.z - side.z},
                                              {b.x + side.x, b.z + side.z}, {a.x + side.x, a.z + side.z}}, {}, 0.0f});
        }
        const MeshRenderer* mr = o->getComponent<MeshRenderer>();
        if (!mr || !mr->enabled() || mr->mesh == render::BuiltinMesh::Plane) continue;
        Kind kind;
        int step = 0;
        // kind holds no value until classify returns true, so nothing may read it before this
        // test.
        if (!classify(o, groundLayer, kind, step)) continue;
        if (kind == Kind::Ground && mr->material && mr->material->assetName.find("edge") != std::string::npos)
            kind = Kind::Edge;
        if (kind == Kind::Gem || kind == Kind::Magnet) {
            // Small and many-piece: a disc reads better at this scale.
            const glm::vec3 p = o->transform().position();
            shapes.push_back({kind, 0, {}, {p.x, p.z}, kind == Kind::Gem ? 0.45f : 0.8f});
            continue;
        }
        // The footprint of the unit box under the object's world matrix.
        const glm::mat4& m = o->transform().localToWorld();
        Shape s{kind, step, {}, {}, 0.0f};
        for (glm::vec2 c : {glm::vec2(-0.5f, -0.5f), glm::vec2(0.5f, -0.5f), glm::vec2(0.5f, 0.5f), glm::vec2(-0.5f, 0.5f)}) {
            // Projects the top face and drops the height. An upright box scaled 2 by 4 at x 10, z
            // 20 covers x 9 to 11 and z 18 to 22.
            const glm::vec4 w = m * glm::vec4(c.x, 0.5f, c.y, 1.0f);
            s.polygon.push_back({w.x, w.z});
        }
        shapes.push_back(std::move(s));
    }
    // Stable, so shapes of one kind keep the world's object order where they overlap.
    std::stable_sort(shapes.begin(), shapes.end(), [](const Shape& a, const Shape& b) { return a.kind < b.kind; });

    TrackMap map;
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (const Shape& s : shapes) {
        if (s.radius > 0.0f) {
            lo = glm::min(lo, s.centre - s.radius);
            hi = glm::max(hi, s.centre + s.radius);
        }
        for (glm::vec2 p : s.polygon) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
    }
    if (shapes.empty()) lo = hi = glm::vec2(0.0f);
    // The margin also keeps both extents at 8 or more, so the division below never meets zero,
    // even for an empty world.
    lo -= 4.0f;
    hi += 4.0f;
    const glm::vec2 extent = hi - lo;
    // With 4000 pixels, an extent of 100 by 1000 gives a scale of 4 and a 400 by 4000 image; 100
    // by 200 stops at the cap of 8 and gives 800 by 1600.
    map.pixelsPerUnit = std::min(8.0f, float(maxPixels) / std::max(extent.x, extent.y));
    map.width = std::max(1, int(std::ceil(extent.x * map.pixelsPerUnit)));
    map.height = std::max(1, int(std::ceil(extent.y * map.pixelsPerUnit)));
    // Filling with 255 makes every pixel opaque; later writes touch only the three colour bytes.
    map.rgba.assign(size_t(map.width) * size_t(map.height) * 4, 255);
    for (size_t i = 0; i < map.rgba.size(); i += 4) {
        map.rgba[i] = 46;  // the sea around the track
        map.rgba[i + 1] = 111;
        map.rgba[i + 2] = 168;
    }
    const float s = map.pixelsPerUnit;
    for (const Shape& sh : shapes) {
        glm::vec2 a(1e9f), b(-1e9f);
        if (sh.radius > 0.0f) {
            a = sh.centre - sh.radius;
            b = sh.centre + sh.radius;
        }
        for (glm::vec2 p : sh.polygon) {
            a = glm::min(a, p);
            b = glm::max(b, p);
        }
        // The shape's bounds in pixels, rounded outwards and clamped to the image, so the loops
        // stay within the buffer.
        const int x0 = std::max(0, int(std::floor((a.x - lo.x) * s))), x1 = std::min(map.width - 1, int(std::ceil((b.x - lo.x) * s)));
        const int y0 = std::max(0, int(std::floor((a.y - lo.y) * s))), y1 = std::min(map.height - 1, int(std::ceil((b.y - lo.y) * s)));
        const RGB c = colorOf(sh.kind, sh.step);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                // The pixel's centre in world units: at scale 4 with lo.x -10, column 0 lies at
                // -9.875. Row 0 is the lowest z.
                const glm::vec2 w(lo.x + (float(x) + 0.5f) / s, lo.y + (float(y) + 0.5f) / s);
                const bool hit = sh.radius > 0.0f ? glm::length(w - sh.centre) <= sh.radius : inside(sh.polygon, w);
                if (!hit) continue;
                std::uint8_t* px = &map.rgba[(size_t(y) * size_t(map.width) + size_t(x)) * 4];
                px[0] = c[0];
                px[1] = c[1];
                px[2] = c[2];
            }
    }

    steps = int(stepMultipliers.size());
    map.counts = {{"cubes", cubes}, {"walls", walls}, {"moving_walls", movingWalls}, {"lava", lava}, {"gems", gems},
                  {"speed_pads", speed}, {"magnets", magnets}, {"turns", turns}, {"checkpoints", checkpoints},
                  {"finish_steps", steps}};
    // These two keys exist only for a generated level, so readers of the counts must allow for
    // their absence.
    if (const GameManager* gm = GameManager::Instance.get(); gm && gm->LevelGeneration) {
        map.counts["seed"] = gm->generatedSeed();
        map.counts["tiles"] = gm->generatedTiles().size();
    }
    return map;
}

}  // namespace sr::app
