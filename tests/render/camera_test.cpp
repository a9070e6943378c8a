// Camera maths: world points to screen pixels (bottom-left origin, depth along the view axis)
// and back, and the GL convention of the matrices.
#include <cmath>

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "tests/render/render_fixture.h"

namespace sr::test {
namespace {

struct ScreenCase {
    const char* name;
    glm::vec3 cameraPos;
    glm::vec3 cameraEuler;  // degrees
    // The point, in the camera's own frame (right, up, forward), as multiples of the half extent
    // of the view at its distance: (1, 1) is the top-right corner.
    glm::vec2 across;
    float distance;
    glm::vec3 expected;  // pixels and depth on a 1080x1920 screen
    // Tests list by this name, not by a dump of the case's bytes.
    friend void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }
};

const ScreenCase kScreenCases[] = {
    {"centre", {0, 0, 0}, {0, 0, 0}, {0, 0}, 10, {540, 960, 10}},
    {"top_right_corner", {0, 0, 0}, {0, 0, 0}, {1, 1}, 10, {1080, 1920, 10}},
    {"bottom_left_corner", {0, 0, 0}, {0, 0, 0}, {-1, -1}, 4, {0, 0, 4}},
    {"centre_of_a_moved_and_turned_camera", {3, 2, -5}, {0, 90, 0}, {0, 0}, 7, {540, 960, 7}},
    {"right_edge_of_a_turned_camera", {3, 2, -5}, {0, 90, 0}, {1, 0}, 7, {1080, 960, 7}},
    {"top_left_of_a_camera_looking_down", {0, 7.5f, -8}, {32, 0, 0}, {-1, 1}, 12, {0, 1920, 12}},
};

class WorldToScreen : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(WorldToScreen, LandsOnThePixelAndDepthWorkedOutFromTheFieldOfView) {
    const ScreenCase& c = GetParam();
    RenderWorld w;
    GameObject* o = w.world->createObject("Cam");
    o->transform().setLocalPosition(c.cameraPos);
    o->transform().setLocalRotation(quatFromEulerDegrees(c.cameraEuler));
    auto* cam = o->addComponent<Camera>();
    cam->fieldOfView = 60;
    const glm::vec2 screen(1080, 1920);
    // Half the view's height at distance d is d tan(fov / 2); its half width that times the aspect.
    const float halfH = c.distance * std::tan(glm::radians(30.0f)), halfW = halfH * screen.x / screen.y;
    const Transform& t = o->transform();
    const glm::vec3 p = t.position() + t.right() * (c.across.x * halfW) + t.up() * (c.across.y * halfH) +
                        t.forward() * c.distance;
    const glm::vec3 s = cam->worldToScreen(p, screen);
    EXPECT_NEAR(s.x, c.expected.x, 1e-2);
    EXPECT_NEAR(s.y, c.expected.y, 1e-2);
    EXPECT_NEAR(s.z, c.expected.z, 1e-4);
    const glm::vec3 back = cam->screenToWorld(s, screen);
    EXPECT_NEAR(glm::distance(back, p), 0.0f, 1e-3);
    // In GL's camera space the point is in front, down -z.
    EXPECT_NEAR((cam->viewMatrix() * glm::vec4(p, 1)).z, -c.distance, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Points, WorldToScreen, ::testing::ValuesIn(kScreenCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Camera, TheScreenSizeComesFromInputWhenNotGiven) {
    RenderWorld w;
    w.world->input().setScreenSize(720, 1280);
    auto* cam = w.world->createObject("Cam")->addComponent<Camera>();
    const glm::vec3 s = cam->worldToScreen({0, 0, 5});
    EXPECT_NEAR(s.x, 360, 1e-3);
    EXPECT_NEAR(s.y, 640, 1e-3);
}

}  // namespace
}  // namespace sr::test
