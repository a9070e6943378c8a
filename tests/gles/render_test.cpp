// What the renderer must get right beyond the golden picture: batching, texture caching, UI fills
// and screenshots. Each draws a tiny list and reads pixels back.

#include <gtest/gtest.h>

#include <GLES3/gl3.h>

#include <cstdio>

#include <glm/gtc/matrix_transform.hpp>
#include <stb/stb_image.h>

#include "tests/gles/fixture_scene.h"
#include "tests/gles/gl_context.h"

namespace sr::testing {
namespace {

using render::FillKind;
using render::RenderList;
using render::UiDraw;

constexpr int kW = 270, kH = 480;

RenderList blankList() {
    RenderList l;
    l.screenWidth = kW;
    l.screenHeight = kH;
    l.camera.drawSky = false;
    l.camera.clearColor = {0, 0, 0, 1};
    return l;
}

// A camera 5 units in front of the origin, looking at it.
void lookFromFront(RenderList& l) {
    l.camera.view = glm::lookAt(glm::vec3(0, 0, 5), glm::vec3(0), glm::vec3(0, 1, 0));
    l.camera.projection = glm::perspective(glm::radians(60.0f), float(kW) / float(kH), 0.1f, 50.0f);
    l.camera.position = {0, 0, 5};
}

glm::u8vec4 pixel(const gles::Image& img, int x, int y) {
    const uint8_t* p = &img.rgba[(size_t(y) * size_t(img.width) + size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}

bool isRed(glm::u8vec4 c) { return c.r > 200 && c.g < 40 && c.b < 40; }
bool isBlack(glm::u8vec4 c) { return c.r < 20 && c.g < 20 && c.b < 20; }

class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        gl_ = &glContext(kW, kH);
        ASSERT_TRUE(gl_->renderer) << gl_->error;
    }
    gles::Image drawAndRead(const RenderList& l) {
        gl_->renderer->draw(l);
        return gl_->renderer->readPixels();
    }
    GlContext* gl_ = nullptr;
};

TEST_F(RendererTest, DrawCallsStayTheSameFromFiftyToFiveHundredCubes) {
    auto few = makeFixtureScene(kW, kH, 50);
    auto many = makeFixtureScene(kW, kH, 500);
    gl_->renderer->draw(few->list);
    const render::RenderStats a = gl_->renderer->lastStats();
    gl_->renderer->draw(many->list);
    const render::RenderStats b = gl_->renderer->lastStats();
    EXPECT_EQ(a.drawCalls, b.drawCalls);
    EXPECT_EQ(b.triangles - a.triangles, 450 * 12) << "every cube's 12 triangles are still drawn";
}

// A sprite's pixels change; the upload is redone only when the version says so.
struct TextureCase {
    const char* name;
    bool bumpVersion;
    bool expectNewColour;
    // Tests list by this name, not by a dump of the case's bytes.
    friend void PrintTo(const TextureCase& c, std::ostream* os) { *os << c.name; }
};

class TextureCacheTest : public RendererTest, public ::testing::WithParamInterface<TextureCase> {};

TEST_P(TextureCacheTest, SpriteShowsNewPixelsExactlyWhenItsVersionChanges) {
    auto tex = makeChecker(2, 1, {255, 0, 0, 255}, {255, 0, 0, 255});
    RenderList l = blankList();
    UiDraw ui;
    ui.min = {10, 10};
    ui.max = {60, 60};
    ui.sprite = tex;
    l.ui.push_back(ui);
    ASSERT_TRUE(isRed(pixel(drawAndRead(l), 30, 30)));
    for (size_t i = 0; i < tex->rgba.size(); i += 4) tex->rgba[i] = 0, tex->rgba[i + 1] = 255;
    if (GetParam().bumpVersion) ++tex->version;
    const glm::u8vec4 c = pixel(drawAndRead(l), 30, 30);
    if (GetParam().expectNewColour) {
        EXPECT_TRUE(c.g > 200 && c.r < 40) << "still the old upload";
    } else {
        EXPECT_TRUE(isRed(c)) << "re-uploaded although the version did not change";
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, TextureCacheTest,
                         ::testing::Values(TextureCase{"VersionBumped", true, true},
                                           TextureCase{"VersionUnchanged", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A red 100x100 element at (50, 50); probes say which pixels it must cover and which it must not.
struct FillCase {
    const char* name;
    FillKind fill;
    float amount;
    bool fromEnd;
    float cornerRadius;
    std::vector<glm::ivec2> covered, uncovered;
    // Tests list by this name, not by a dump of the case's bytes.
    friend void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }
};

class UiFillTest : public RendererTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(UiFillTest, FilledPartOfTheElementIsDrawnAndTheRestIsNot) {
    const FillCase& fc = GetParam();
    RenderList l = blankList();
    UiDraw ui;
    ui.min = {50, 50};
    ui.max = {150, 150};
    ui.color = {1, 0, 0, 1};
    ui.fill = fc.fill;
    ui.fillAmount = fc.amount;
    ui.fillFromEnd = fc.fromEnd;
    ui.cornerRadius = fc.cornerRadius;
    l.ui.push_back(ui);
    const gles::Image img = drawAndRead(l);
    for (glm::ivec2 p : fc.covered) EXPECT_TRUE(isRed(pixel(img, p.x, p.y))) << "at " << p.x << "," << p.y;
    for (glm::ivec2 p : fc.uncovered) EXPECT_TRUE(isBlack(pixel(img, p.x, p.y))) << "at " << p.x << "," << p.y;
}

INSTANTIATE_TEST_SUITE_P(
    Fills, UiFillTest,
    ::testing::Values(
        FillCase{"WholeRect", FillKind::None, 0.3f, false, 0, {{51, 51}, {148, 148}}, {{49, 100}, {151, 100}}},
        FillCase{"HorizontalHalf", FillKind::Horizontal, 0.5f, false, 0, {{60, 100}, {98, 100}}, {{102, 100}, {140, 100}}},
        FillCase{"HorizontalHalfFromTheRight", FillKind::Horizontal, 0.5f, true, 0, {{102, 100}, {140, 100}}, {{60, 100}, {98, 100}}},
        FillCase{"VerticalQuarterFromTheBottom", FillKind::Vertical, 0.25f, false, 0, {{100, 60}}, {{100, 80}, {100, 140}}},
        FillCase{"VerticalQuarterFromTheTop", FillKind::Vertical, 0.25f, true, 0, {{100, 140}}, {{100, 120}, {100, 60}}},
        FillCase{"RadialQuarterIsTheTopRight", FillKind::Radial360, 0.25f, false, 0, {{125, 125}}, {{75, 125}, {125, 75}, {75, 75}}},
        FillCase{"RadialThreeQuartersLeavesTheTopLeft", FillKind::Radial360, 0.75f, false, 0, {{125, 125}, {125, 75}, {75, 75}}, {{75, 125}}},
        FillCase{"EmptyFillDrawsNothing", FillKind::Horizontal, 0.0f, false, 0, {}, {{52, 100}, {100, 100}}},
        FillCase{"RoundedCornersAreCut", FillKind::None, 1.0f, false, 30, {{100, 100}, {52, 100}}, {{51, 51}, {148, 148}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RendererTest, TextureWithWrongPixelCountIsReportedAndDrawnWhite) {
    auto bad = std::make_shared<render::Texture>();
    bad->width = 2;
    bad->height = 2;
    bad->rgba.assign(3, 0);
    RenderList l = blankList();
    UiDraw ui;
    ui.min = {10, 10};
    ui.max = {60, 60};
    ui.sprite = bad;
    l.ui.push_back(ui);
    const glm::u8vec4 c = pixel(drawAndRead(l), 30, 30);
    EXPECT_TRUE(c.r > 240 && c.g > 240 && c.b > 240);
    bool named = false;
    for (const std::string& w : gl_->renderer->warnings()) named |= w.find("2x2 has 3 bytes") != std::string::npos;
    EXPECT_TRUE(named) << "no warning names the texture's size and byte count";
}

TEST_F(RendererTest, TransparentMeshBlendsOverOpaqueOnesWhateverTheListOrder) {
    render::MaterialData glass, solid;
    glass.color = {1, 0, 0, 0.5f};
    glass.transparent = true;
    glass.unlit = true;
    solid.color = {0, 1, 0, 1};
    solid.unlit = true;
    RenderList l = blankList();
    lookFromFront(l);
    // The glass comes first in the list and is nearer the camera.
    l.meshes.push_back({render::BuiltinMesh::Cube, &glass, glm::translate(glm::mat4(1.0f), {0, 0, 2})});
    l.meshes.push_back({render::BuiltinMesh::Cube, &solid, glm::mat4(1.0f)});
    const glm::u8vec4 c = pixel(drawAndRead(l), kW / 2, kH / 2);
    EXPECT_GT(c.r, 100) << "the glass is missing";
    EXPECT_GT(c.g, 100) << "the solid cube does not show through the glass";
}

// Two solid cubes in the same place: which shows must follow the list, never where their
// materials happen to sit in memory (that flipped pixels from one build to the next).
TEST_F(RendererTest, CoincidentSolidCubesResolveInListOrder) {
    render::MaterialData mats[2];
    mats[0].color = {1, 0, 0, 1};
    mats[1].color = {0, 1, 0, 1};
    for (auto& m : mats) m.unlit = true;
    auto centre = [&](int first) {
        RenderList l = blankList();
        lookFromFront(l);
        l.meshes.push_back({render::BuiltinMesh::Cube, &mats[first], glm::mat4(1.0f)});
        l.meshes.push_back({render::BuiltinMesh::Cube, &mats[1 - first], glm::mat4(1.0f)});
        const glm::u8vec4 c = pixel(drawAndRead(l), kW / 2, kH / 2);
        return c.r > 200 ? 0 : c.g > 200 ? 1 : -1;
    };
    const int winnerWhenRedFirst = centre(0), winnerWhenGreenFirst = centre(1);
    ASSERT_NE(winnerWhenRedFirst, -1) << "neither cube shows";
    // The same place in the list wins both times, so swapping the list swaps the colour.
    EXPECT_NE(winnerWhenRedFirst, winnerWhenGreenFirst);
}

TEST_F(RendererTest, APointLightLightsThePlaneNearItMoreThanFarFromIt) {
    // The per-pixel mesh program is linked on the first list with a point light.
    render::MaterialData grey;
    grey.color = {0.5f, 0.5f, 0.5f, 1};
    RenderList l = blankList();
    l.camera.view = glm::lookAt(glm::vec3(0, 6, 0.01f), glm::vec3(0), glm::vec3(0, 0, -1));
    l.camera.projection = glm::perspective(glm::radians(60.0f), float(kW) / float(kH), 0.1f, 50.0f);
    l.camera.position = {0, 6, 0.01f};
    l.ambient = glm::vec3(0.0f);
    l.meshes.push_back({render::BuiltinMesh::Plane, &grey, glm::mat4(1.0f)});
    l.pointLights.push_back({glm::vec3(0, 0.5f, 0), glm::vec3(1.0f), 2.0f, 2.0f});
    const gles::Image img = drawAndRead(l);
    const glm::u8vec4 near = pixel(img, kW / 2, kH / 2), far = pixel(img, 5, 5);
    EXPECT_GT(int(near.r), int(far.r) + 40) << "near " << int(near.r) << ", far " << int(far.r);
    EXPECT_TRUE(gl_->renderer->warnings().empty() || gl_->renderer->warnings().back().find("per-pixel") == std::string::npos);
}

// A material without a texture is drawn by a build that samples nothing: its pixels must be those
// of the same material on a white texture, beside a textured cube drawn in the same frame, lit per
// vertex and (with a point light) per pixel.
class UntexturedMaterialTest : public RendererTest, public ::testing::WithParamInterface<bool> {};

TEST_P(UntexturedMaterialTest, DrawsAsOnAWhiteTextureBesideTexturedOnes) {
    auto solidTexture = [](glm::u8vec4 c) {
        auto t = std::make_shared<render::Texture>();
        t->width = t->height = 1;
        t->rgba = {c.r, c.g, c.b, c.a};
        return t;
    };
    render::MaterialData plain, onWhite, blue;
    plain.color = onWhite.color = {0.9f, 0.4f, 0.2f, 1};
    plain.shadeColor = onWhite.shadeColor = {0.3f, 0.1f, 0.5f, 0.5f};
    onWhite.mainTex = solidTexture({255, 255, 255, 255});
    blue.mainTex = solidTexture({0, 0, 255, 255});
    auto list = [&](const render::MaterialData* m) {
        RenderList l = blankList();
        l.camera.view = glm::lookAt(glm::vec3(1, 2, 5), glm::vec3(0), glm::vec3(0, 1, 0));
        l.camera.projection = glm::perspective(glm::radians(60.0f), float(kW) / float(kH), 0.1f, 50.0f);
        l.camera.position = {1, 2, 5};
        l.ambient = glm::vec3(0.3f);
        l.directionalLights.push_back({glm::vec3(-0.3f, -1, -0.5f), glm::vec3(1.0f), 0.8f});
        if (GetParam()) l.pointLights.push_back({glm::vec3(0, 1.5f, 1.5f), glm::vec3(1, 1, 0.5f), 1.0f, 4.0f});
        l.meshes.push_back({render::BuiltinMesh::Cube, m, glm::translate(glm::mat4(1.0f), {-0.7f, 0, 0})});
        l.meshes.push_back({render::BuiltinMesh::Cube, &blue, glm::translate(glm::mat4(1.0f), {0.7f, 0, 0})});
        return l;
    };
    // The untextured build is linked from a renderer's second frame on: draw past it.
    gles::Image plainImg, whiteImg;
    for (int i = 0; i < 3; ++i) plainImg = drawAndRead(list(&plain));
    for (int i = 0; i < 3; ++i) whiteImg = drawAndRead(list(&onWhite));
    ASSERT_EQ(plainImg.rgba.size(), whiteImg.rgba.size());
    int worst = 0, lit = 0;
    for (size_t i = 0; i < plainImg.rgba.size(); i += 4) {
        for (size_t c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(plainImg.rgba[i + c]) - int(whiteImg.rgba[i + c])));
        lit += plainImg.rgba[i] > 60;
    }
    EXPECT_LE(worst, 1);
    EXPECT_GT(lit, 1000) << "the untextured cube is missing";
    const glm::u8vec4 right = pixel(plainImg, kW / 2 + 50, kH / 2);
    EXPECT_TRUE(right.b > 100 && right.r < 60) << "the textured cube beside it lost its texture: " << int(right.r)
                                                << "," << int(right.g) << "," << int(right.b);
}

INSTANTIATE_TEST_SUITE_P(Lighting, UntexturedMaterialTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PerPixel" : "PerVertex"; });

TEST_F(RendererTest, SkyShowsItsGradientOrItsPictureAndGoesBack) {
    // Looking level: the top row sees up, the bottom row down, the middle the horizon.
    RenderList l = blankList();
    l.camera.drawSky = true;
    l.camera.view = glm::lookAt(glm::vec3(0), glm::vec3(0, 0, -1), glm::vec3(0, 1, 0));
    l.camera.projection = glm::perspective(glm::radians(60.0f), float(kW) / float(kH), 0.1f, 50.0f);
    l.sky.top = {1, 0, 0, 1};
    l.sky.horizon = {0, 0, 0, 1};
    l.sky.bottom = {0, 1, 0, 1};
    const auto expectGradient = [&](const char* when) {
        const gles::Image img = drawAndRead(l);
        const glm::u8vec4 top = pixel(img, kW / 2, kH - 1), middle = pixel(img, kW / 2, kH / 2), bottom = pixel(img, kW / 2, 0);
        EXPECT_TRUE(top.r > 120 && top.g < 40) << when << ": top " << int(top.r) << "," << int(top.g);
        EXPECT_TRUE(isBlack(middle)) << when << ": the horizon is not its colour";
        EXPECT_TRUE(bottom.g > 200 && bottom.r < 40) << when << ": bottom " << int(bottom.r) << "," << int(bottom.g);
    };
    expectGradient("gradient");
    // The picture's program is linked on the first sky that has one.
    l.sky.texture = makeChecker(2, 1, {0, 0, 255, 255}, {0, 0, 255, 255});
    const gles::Image img = drawAndRead(l);
    for (glm::ivec2 p : {glm::ivec2(kW / 2, kH - 1), glm::ivec2(kW / 2, kH / 2), glm::ivec2(5, 5)}) {
        const glm::u8vec4 c = pixel(img, p.x, p.y);
        EXPECT_TRUE(c.b > 200 && c.r < 40 && c.g < 40) << "picture at " << p.x << "," << p.y;
    }
    l.sky.texture = nullptr;
    expectGradient("after the picture");
    for (const std::string& w : gl_->renderer->warnings()) EXPECT_EQ(w.find("sky"), std::string::npos) << w;
}

TEST_F(RendererTest, UiElementsCoverEachOtherInListOrderAcrossPlainAndImageOnes) {
    // Plain rects and images are drawn by different programs; each still covers the ones before it.
    const auto rect = [](glm::vec2 min, glm::vec2 max, glm::vec4 color, render::TexturePtr sprite = nullptr) {
        UiDraw u;
        u.min = min;
        u.max = max;
        u.color = color;
        u.sprite = std::move(sprite);
        return u;
    };
    RenderList l = blankList();
    l.ui.push_back(rect({20, 20}, {120, 120}, {1, 0, 0, 1}));
    const render::TexturePtr green2x2 = makeChecker(2, 1, {0, 255, 0, 255}, {0, 255, 0, 255});
    l.ui.push_back(rect({60, 60}, {160, 160}, {1, 1, 1, 1}, green2x2));
    l.ui.push_back(rect({100, 100}, {200, 200}, {0, 0, 1, 1}));
    // Elements that touch nothing drawn since the last run of their program join that run; one
    // that overlaps a later run's element starts a run of its own, so covering still follows the list.
    l.ui.push_back(rect({20, 300}, {80, 360}, {1, 1, 1, 1}, green2x2));   // joins the image run
    l.ui.push_back(rect({40, 330}, {120, 400}, {1, 0, 1, 1}));            // joins the blue one's run, over it
    l.ui.push_back(rect({100, 380}, {150, 450}, {1, 1, 1, 1}, green2x2)); // over the magenta: a run of its own
    const gles::Image img = drawAndRead(l);
    const auto green = [](glm::u8vec4 c) { return c.g > 200 && c.r < 40 && c.b < 40; };
    const auto blue = [](glm::u8vec4 c) { return c.b > 200 && c.r < 40 && c.g < 40; };
    const auto magenta = [](glm::u8vec4 c) { return c.r > 200 && c.b > 200 && c.g < 40; };
    EXPECT_TRUE(isRed(pixel(img, 40, 40)));
    EXPECT_TRUE(green(pixel(img, 80, 80)));
    EXPECT_TRUE(green(pixel(img, 140, 70)));
    EXPECT_TRUE(blue(pixel(img, 110, 110)));
    EXPECT_TRUE(blue(pixel(img, 180, 180)));
    EXPECT_TRUE(green(pixel(img, 30, 310)));
    EXPECT_TRUE(magenta(pixel(img, 60, 345))) << "the later plain element is not over the image";
    EXPECT_TRUE(green(pixel(img, 110, 390))) << "the last image is not over the plain element";
    EXPECT_TRUE(green(pixel(img, 120, 430)));
    EXPECT_EQ(gl_->renderer->lastStats().drawCalls, 4) << "six elements in four runs";
}

TEST(RendererFrames, LaterFramesDrawTheFirstFramesPixels) {
    // The untextured mesh build is linked after the first frame, which draws those meshes with
    // the textured one: the picture must not change when it takes over.
    GlContext& gl = glContext(kW, kH);
    ASSERT_TRUE(gl.renderer) << gl.error;
    std::string error;
    auto renderer = gles::GlesRenderer::create(error, {});
    ASSERT_TRUE(renderer) << error;
    auto scene = makeFixtureScene(kW, kH);
    renderer->draw(scene->list);
    const gles::Image first = renderer->readPixels();
    renderer->draw(scene->list);
    renderer->draw(scene->list);
    const gles::Image later = renderer->readPixels();
    ASSERT_EQ(first.rgba.size(), later.rgba.size());
    int worst = 0, differing = 0;
    for (size_t i = 0; i < first.rgba.size(); i += 4) {
        int w = 0;
        for (size_t c = 0; c < 3; ++c) w = std::max(w, std::abs(int(first.rgba[i + c]) - int(later.rgba[i + c])));
        worst = std::max(worst, w);
        differing += w > 0;
    }
    EXPECT_LE(worst, 1) << differing << " pixels differ";
}

TEST_F(RendererTest, MeshDrawOfAnUnknownMeshIsSkippedAndNamed) {
    RenderList l = blankList();
    l.meshes.push_back({render::BuiltinMesh::Cube, nullptr, glm::mat4(1.0f)});
    l.meshes.push_back({static_cast<render::BuiltinMesh>(200), nullptr, glm::mat4(1.0f)});
    gl_->renderer->draw(l);
    EXPECT_EQ(gl_->renderer->lastStats().triangles, 12) << "the good cube is still drawn";
    bool named = false;
    for (const std::string& w : gl_->renderer->warnings())
        named |= w.find("mesh draw 1") != std::string::npos && w.find("200") != std::string::npos;
    EXPECT_TRUE(named) << "no warning names the draw and the mesh id";
}

TEST_F(RendererTest, ScreenshotFileStartsWithTheTopRowOfTheScreen) {
    RenderList l = blankList();
    UiDraw top;
    top.min = {0, kH / 2.0f};
    top.max = {float(kW), float(kH)};
    top.color = {1, 0, 0, 1};
    l.ui.push_back(top);
    gl_->renderer->draw(l);
    const std::string path = std::string(SR_TEST_OUTPUT_DIR) + "/screenshot_test.png";
    std::string error;
    ASSERT_TRUE(gl_->renderer->screenshot(path, error)) << error;
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(w, kW);
    EXPECT_EQ(h, kH);
    const unsigned char* first = data;
    const unsigned char* last = data + size_t(h - 1) * size_t(w) * 4;
    EXPECT_TRUE(first[0] > 200 && first[1] < 40) << "the file's first row should be the red top";
    EXPECT_TRUE(last[0] < 20 && last[1] < 20) << "the file's last row should be the black bottom";
    EXPECT_EQ(first[3], 255) << "screenshots are opaque";
    stbi_image_free(data);
    std::remove(path.c_str());
}

TEST_F(RendererTest, ScreenshotToAnUnwritablePathSaysWhereAndWhy) {
    gl_->renderer->draw(blankList());
    std::string error;
    EXPECT_FALSE(gl_->renderer->screenshot("/nonexistent-folder/shot.png", error));
    EXPECT_NE(error.find("/nonexistent-folder/shot.png"), std::string::npos) << error;
}

// The 3D scene is drawn multisampled and resolved before the UI, which then covers one sample a
// pixel. Against a renderer without multisampling (which draws straight into the framebuffer):
// a tilted cube's edges are blended, and a UI rect with edges between pixel centres comes out
// the same to the bit (drawn into the multisampled buffer, its edge pixels would be covered by
// some of their samples only).
TEST(RendererFramebuffer, TheSceneIsSmoothedAndTheUiIsDrawnAfterItAtOneSampleAPixel) {
    GlContext& gl = glContext(kW, kH);
    ASSERT_TRUE(gl.renderer) << gl.error;
    // The shared renderer keeps the warnings of tests run before this one in the same process.
    const size_t warnedBefore = gl.renderer->warnings().size();
    std::string error;
    gles::RendererOptions noMsaa;
    noMsaa.msaaSamples = 0;
    auto direct = gles::GlesRenderer::create(error, noMsaa);
    ASSERT_TRUE(direct) << error;
    render::MaterialData red;
    red.color = {1, 0, 0, 1};
    red.unlit = true;
    RenderList l = blankList();
    lookFromFront(l);
    const glm::mat4 tilted = glm::rotate(glm::translate(glm::mat4(1.0f), {-0.8f, 0, 0}), 0.5f, glm::vec3(0, 0, 1));
    l.meshes.push_back({render::BuiltinMesh::Cube, &red, tilted});
    UiDraw ui;
    ui.min = {150.25f, 200.3f};
    ui.max = {250.6f, 300.7f};
    ui.color = {0, 1, 0, 1};
    l.ui.push_back(ui);
    gl.renderer->draw(l);
    const gles::Image smooth = gl.renderer->readPixels();
    direct->draw(l);
    const gles::Image sharp = direct->readPixels();
    ASSERT_EQ(smooth.rgba.size(), sharp.rgba.size());
    const auto blendedRed = [](glm::u8vec4 c) { return c.r > 30 && c.r < 225 && c.g < 30 && c.b < 30; };
    int smoothEdge = 0, sharpEdge = 0, uiDiffering = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            if (x < 140) {
                smoothEdge += blendedRed(pixel(smooth, x, y));
                sharpEdge += blendedRed(pixel(sharp, x, y));
            } else {
                uiDiffering += pixel(smooth, x, y) != pixel(sharp, x, y);
            }
        }
    EXPECT_GT(smoothEdge, 40) << "the cube's edges are not antialiased";
    EXPECT_EQ(sharpEdge, 0) << "without multisampling the edges are hard";
    EXPECT_EQ(uiDiffering, 0) << "the UI is not drawn at one sample a pixel";
    for (size_t i = warnedBefore; i < gl.renderer->warnings().size(); ++i)
        ADD_FAILURE() << "warned: " << gl.renderer->warnings()[i];
}

// The multisampled buffer follows the drawn size: a renderer that drew a smaller frame first
// draws the full-size one exactly as one that never drew anything else.
TEST(RendererFramebuffer, AFrameAfterASizeChangeIsDrawnWhole) {
    GlContext& gl = glContext(kW, kH);
    ASSERT_TRUE(gl.renderer) << gl.error;
    std::string error;
    auto resized = gles::GlesRenderer::create(error, {});
    ASSERT_TRUE(resized) << error;
    auto small = makeFixtureScene(kW / 2, kH / 2);
    auto full = makeFixtureScene(kW, kH);
    gl.renderer->draw(full->list);
    const gles::Image want = gl.renderer->readPixels();
    resized->draw(small->list);
    const gles::Image half = resized->readPixels();
    EXPECT_EQ(half.width, kW / 2);
    // Nothing of the earlier frames may show through.
    glViewport(0, 0, kW, kH);
    glClearColor(1, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    resized->draw(full->list);
    const gles::Image got = resized->readPixels();
    ASSERT_EQ(got.width, kW);
    ASSERT_EQ(got.height, kH);
    int differing = 0;
    for (size_t i = 0; i < got.rgba.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(got.rgba[i + c]) - int(want.rgba[i + c])) > 1) {
                ++differing;
                break;
            }
    EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace sr::testing
