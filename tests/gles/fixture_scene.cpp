/*
 * Builds a complete scene without reading files or drawing random numbers, so equal arguments give
 * equal contents. makeFixtureScene generates two textures, sets up the materials that share them,
 * then fills one RenderList with camera, sky, fog, lights, meshes, a trail, particles and the HUD.
 * The mesh entries hold the addresses of materials inside the same FixtureScene, so that object
 * must outlive any use of its list, and a copy's list would still point at the first object's
 * materials.
 */
#include "tests/gles/fixture_scene.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace sr::testing {

using namespace sr::render;

// Needs `cells` between 1 and `size`, because a cell side of zero would divide by zero below. With
// size 64 and 2 cells the side is 32: texel (0, 0) sums to 0 and takes b, while (40, 10) sums to 1
// and takes a. If the division leaves a remainder, a partial cell follows at the far edges.
std::shared_ptr<Texture> makeChecker(int size, int cells, glm::u8vec4 a, glm::u8vec4 b) {
    auto t = std::make_shared<Texture>();
    t->width = t->height = size;
    t->rgba.resize(size_t(size) * size_t(size) * 4);
    const int cell = size / cells;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const glm::u8vec4 c = ((x / cell + y / cell) % 2) ? a : b;
            uint8_t* p = &t->rgba[(size_t(y) * size_t(size) + size_t(x)) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    }
    return t;
}

namespace {

// A cube face: a light bevel round a warm centre and a thin dark seam at the very edge, so
// stacked cubes read as separate blocks.
std::shared_ptr<Texture> makeBlockFace(int size) {
    auto t = std::make_shared<Texture>();
    t->width = t->height = size;
    t->rgba.resize(size_t(size) * size_t(size) * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Distance in texels to the nearest border, 0 at the very edge. On a face of 64,
            // columns 0-1 and 62-63 are seam, 2-6 and 57-61 bevel, and 7-56 centre. The widths are
            // fixed in texels and do not grow with the size.
            const int edge = std::min({x, y, size - 1 - x, size - 1 - y});
            glm::u8vec4 c = edge < 2 ? glm::u8vec4(225, 110, 40, 255)
                            : edge < 7 ? glm::u8vec4(255, 214, 120, 255)
                                       : glm::u8vec4(255, 168, 56, 255);
            uint8_t* p = &t->rgba[(size_t(y) * size_t(size) + size_t(x)) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    }
    return t;
}

// The matrix scales first, then turns about the vertical axis, then moves. The scale therefore
// acts along the mesh's own axes, and a turned box keeps its shape.
glm::mat4 at(glm::vec3 p, glm::vec3 scale = glm::vec3(1.0f), float yawDegrees = 0.0f) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), p);
    m = glm::rotate(m, glm::radians(yawDegrees), glm::vec3(0, 1, 0));
    return glm::scale(m, scale);
}

}  // namespace

// Both dimensions must be positive, since the aspect ratio and the HUD's sizes come from them.
// With `extraCubes` at zero or below no extra cubes are added.
std::unique_ptr<FixtureScene> makeFixtureScene(int width, int height, int extraCubes) {
    auto s = std::make_unique<FixtureScene>();
    // The member called checker holds the bevelled block face; the two-colour checker goes into
    // tiles.
    s->checker = makeBlockFace(64);
    s->tiles = makeChecker(64, 2, {150, 190, 255, 255}, {190, 215, 255, 255});

    s->stackCube.mainTex = s->checker;
    s->stackCube.shadeColor = {0.75f, 0.45f, 0.6f, 1.0f};
    // Copied only after stackCube has its texture and shade colour, so the pickups inherit both
    // and differ in colour alone.
    s->pickupCube = s->stackCube;
    s->pickupCube.color = {1.0f, 0.95f, 0.9f, 1.0f};
    s->track.mainTex = s->tiles;
    // One texture is two squares across, so this gives 4 by 40 squares on a strip 4 wide and 100
    // long, each 1 by 2.5 units.
    s->track.tiling = {2.0f, 20.0f};
    s->track.shadeColor = {0.5f, 0.55f, 0.9f, 1.0f};
    s->rider.color = {0.3f, 0.45f, 0.95f, 1.0f};
    s->rider.shadeColor = {0.4f, 0.3f, 0.8f, 1.0f};
    s->gem.color = {0.3f, 1.0f, 0.6f, 1.0f};
    s->gem.emission = {0.1f, 0.3f, 0.15f};
    s->gem.shadeColor = {0.1f, 0.5f, 0.6f, 1.0f};
    s->wall.color = {1.0f, 0.4f, 0.45f, 1.0f};
    s->rail.color = {0.95f, 0.97f, 1.0f, 1.0f};
    s->rail.shadeColor = {0.55f, 0.6f, 0.95f, 1.0f};
    s->wall.shadeColor = {0.7f, 0.3f, 0.6f, 1.0f};

    RenderList& l = s->list;
    l.screenWidth = width;
    l.screenHeight = height;
    // The game's world has z forward and x right; GL's view space looks down -z, so flip z.
    const glm::vec3 eye(0.0f, 8.0f, -9.5f), target(0.0f, 1.0f, 7.0f);
    // The flip stands on the left, so it acts after the look-at: a point 10 ahead of the eye goes
    // from z = 10 to z = -10. It also mirrors the scene, which reverses the winding of triangles
    // on screen.
    l.camera.view = glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1)) *
                    glm::lookAtLH(eye, target, glm::vec3(0, 1, 0));
    l.camera.projection = glm::perspective(glm::radians(50.0f), float(width) / float(height), 0.3f, 200.0f);
    l.camera.position = eye;
    l.sky.top = {0.32f, 0.55f, 0.98f, 1.0f};
    l.sky.horizon = {0.78f, 0.9f, 1.0f, 1.0f};
    l.sky.bottom = {0.95f, 0.85f, 0.95f, 1.0f};
    l.fog.enabled = true;
    // Fog in the horizon's colour lets the track fade into the sky. The strip's far end, at z =
    // 95, is over 100 units from the eye and so past the fog's end.
    l.fog.color = l.sky.horizon;
    l.fog.start = 25.0f;
    l.fog.end = 90.0f;
    l.ambient = glm::vec3(0.45f, 0.47f, 0.55f);
    l.directionalLights.push_back({glm::normalize(glm::vec3(0.45f, -1.0f, 0.6f)), {1.0f, 0.96f, 0.88f}, 0.8f});
    // Placed half a unit above the gem at the same x and z.
    l.pointLights.push_back({{1.2f, 1.5f, 12.0f}, {0.3f, 1.0f, 0.5f}, 0.8f, 4.0f});

    // The track: a long tiled strip, 4 wide, with a rail along each edge.
    l.meshes.push_back({BuiltinMesh::Plane, &s->track, at({0, 0, 45}, {0.4f, 1.0f, 10.0f})});
    for (float x : {-2.1f, 2.1f}) l.meshes.push_back({BuiltinMesh::Cube, &s->rail, at({x, 0.1f, 45}, {0.2f, 0.5f, 100.0f})});
    // A stack of three under the rider.
    for (int i = 0; i < 3; ++i) l.meshes.push_back({BuiltinMesh::Cube, &s->stackCube, at({0, 0.5f + float(i), 0})});
    // The unit cubes below are centred at 0.5, 1.5 and 2.5, so the stack's top is at 3.0 and the
    // rider's centre is half a unit above it.
    l.meshes.push_back({BuiltinMesh::Capsule, &s->rider, at({0, 3.0f + 0.5f, 0}, glm::vec3(0.5f))});
    // Pickups ahead, and a wall to climb over.
    l.meshes.push_back({BuiltinMesh::Cube, &s->pickupCube, at({-1.1f, 0.5f, 6}, glm::vec3(1), 15)});
    l.meshes.push_back({BuiltinMesh::Cube, &s->pickupCube, at({-0.6f, 0.5f, 10}, glm::vec3(1), -10)});
    l.meshes.push_back({BuiltinMesh::Cube, &s->wall, at({0, 1.0f, 20}, {4.0f, 2.0f, 0.6f})});
    l.meshes.push_back({BuiltinMesh::Octahedron, &s->gem, at({1.2f, 1.0f, 12}, glm::vec3(0.9f), 30)});
    // Five cubes to a row, 0.8 apart: i = 7 gives row 1, column 2, which is x = 0 and z = 20.8. At
    // a scale of 0.4, a centre height of 0.2 puts them on the ground.
    for (int i = 0; i < extraCubes; ++i) {
        const int row = i / 5, col = i % 5;
        l.meshes.push_back({BuiltinMesh::Cube, &s->pickupCube,
                            at({-1.6f + 0.8f * float(col), 0.2f, 20.0f + 0.8f * float(row)}, glm::vec3(0.4f))});
    }

    TrailDraw trail;
    // The points run from z = -6 to z = -0.5, the back face of the stack.
    for (int i = 0; i < 12; ++i) trail.points.push_back({0.0f, 0.3f, -6.0f + 0.5f * float(i)});
    trail.width = 0.9f;
    trail.startColor = {1.0f, 1.0f, 1.0f, 0.7f};
    trail.endColor = {1.0f, 1.0f, 1.0f, 0.0f};
    l.trails.push_back(trail);
    for (int i = 0; i < 8; ++i) {
        // 0.785 is about an eighth of a full turn in radians, so eight particles close a ring
        // round the gem.
        const float a = float(i) * 0.785f;
        l.particles.push_back({{1.2f + std::cos(a) * 0.9f, 1.0f + std::sin(a) * 0.7f, 12.0f}, 0.25f, {1.0f, 1.0f, 0.7f, 0.9f}});
    }

    // HUD: progress bar with level numbers, score, and a hint.
    const float w = float(width), h = float(height), u = h / 480.0f;
    // HUD sizes are in units of 1/480 of the height. On a screen 960 high u is 2, and this bar, 12
    // units thick, takes 24 pixels.
    UiDraw bar;
    bar.min = {w * 0.2f, h - 34 * u};
    bar.max = {w * 0.8f, h - 22 * u};
    bar.color = {1, 1, 1, 0.55f};
    bar.cornerRadius = 6 * u;
    bar.shadowColor = {0.1f, 0.15f, 0.4f, 0.25f};
    l.ui.push_back(bar);
    // Starts as a copy so that it shares the bar's rectangle and rounded corners. Its shadow is
    // cleared because the bar already has one.
    UiDraw fill = bar;
    fill.color = {1.0f, 0.55f, 0.2f, 1.0f};
    fill.fill = FillKind::Horizontal;
    fill.fillAmount = 0.5f;
    fill.shadowColor = {};
    l.ui.push_back(fill);
    for (int side = 0; side < 2; ++side) {
        UiDraw badge;
        const float cx = side == 0 ? w * 0.2f - 4 * u : w * 0.8f + 4 * u;
        badge.min = {cx - 12 * u, h - 40 * u};
        badge.max = {cx + 12 * u, h - 16 * u};
        badge.color = side == 0 ? glm::vec4(1.0f, 0.55f, 0.2f, 1.0f) : glm::vec4(1, 1, 1, 1);
        // Half of the badge's 24-unit side, which rounds the square into a circle.
        badge.cornerRadius = 12 * u;
        badge.shadowColor = {0.1f, 0.15f, 0.4f, 0.3f};
        l.ui.push_back(badge);
        UiDraw num;
        num.min = badge.min;
        num.max = badge.max;
        num.text = side == 0 ? "3" : "4";
        num.fontSize = 14 * u;
        num.bold = true;
        num.color = side == 0 ? glm::vec4(1, 1, 1, 1) : glm::vec4(1.0f, 0.55f, 0.2f, 1.0f);
        l.ui.push_back(num);
    }
    UiDraw score;
    score.min = {0, h - 90 * u};
    score.max = {w, h - 50 * u};
    score.text = "1250";
    score.fontSize = 34 * u;
    score.bold = true;
    score.color = {1, 1, 1, 1};
    score.shadowColor = {0.1f, 0.2f, 0.5f, 0.45f};
    l.ui.push_back(score);
    UiDraw hint;
    hint.min = {w * 0.15f, 30 * u};
    hint.max = {w * 0.85f, 62 * u};
    hint.color = {0.1f, 0.12f, 0.3f, 0.45f};
    hint.cornerRadius = 16 * u;
    l.ui.push_back(hint);
    // The panel and its text need different colours and each draw has one `color`, so the label is
    // a second draw over the same rectangle.
    UiDraw hintText;
    hintText.min = hint.min;
    hintText.max = hint.max;
    hintText.text = "Swipe to steer";
    hintText.fontSize = 15 * u;
    hintText.color = {1, 1, 1, 1};
    l.ui.push_back(hintText);
    return s;
}

}  // namespace sr::testing
