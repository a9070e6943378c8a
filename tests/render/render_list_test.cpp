// What the renderer is handed: the main camera, only live renderers, shared materials, lights,
// the sky, trails and the UI in draw order.
#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_extract.h"
#include "engine/render/scene_settings.h"
#include "engine/render/trail.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "tests/render/render_fixture.h"

namespace sr::test {
namespace {

// The two cameras stand at different positions, so the position in the list tells which one was
// chosen.
TEST(RenderList, TheCameraTaggedMainCameraWinsOverAnEarlierOne) {
    RenderWorld w;
    GameObject* other = w.world->createObject("Minimap");
    other->addComponent<Camera>();
    GameObject* main = w.world->createObject("Cam");
    main->setTag("MainCamera");
    main->transform().setPosition({1, 2, 3});
    auto* cam = main->addComponent<Camera>();
    // The sky flag checked below shows that the clear mode is taken from the chosen camera, along
    // with its position.
    cam->clear = CameraClear::SolidColor;
    render::RenderList list;
    buildRenderList(*w.world, list, {1080, 1920});
    EXPECT_EQ(list.camera.position, glm::vec3(1, 2, 3));
    EXPECT_FALSE(list.camera.drawSky);
    EXPECT_EQ(list.screenWidth, 1080);
    // Without the tag the first active camera is used.
    main->setTag("Untagged");
    // No frame runs between the two builds: the second one picks the camera and reads its
    // transform afresh, and overwrites what the same list held before.
    other->transform().setPosition({9, 9, 9});
    buildRenderList(*w.world, list, {1080, 1920});
    EXPECT_EQ(list.camera.position, glm::vec3(9, 9, 9));
}

// Four renderers share one material. B drops out through its inactive object and C through its
// disabled component, which leaves A and D, in the order of their creation.
TEST(RenderList, RenderersShareTheirMaterialAndOnlyLiveOnesAreDrawn) {
    RenderWorld w;
    auto cube = std::make_shared<Material>();
    auto add = [&](const char* name) {
        auto* r = w.world->createObject(name)->addComponent<MeshRenderer>();
        r->material = cube;
        return r;
    };
    add("A");
    add("B")->gameObject().setActive(false);
    add("C")->setEnabled(false);
    MeshRenderer* d = add("D");
    d->mesh = render::BuiltinMesh::Octahedron;
    d->transform().setPosition({0, 4, 0});
    render::RenderList list;
    buildRenderList(*w.world, list);
    ASSERT_EQ(list.meshes.size(), 2u);
    // Compares the handles, not the contents: two equal copies of the material would fail.
    EXPECT_EQ(list.meshes[0].material, list.meshes[1].material);
    EXPECT_EQ(list.meshes[1].mesh, render::BuiltinMesh::Octahedron);
    // glm matrices are stored by column, and column 3 holds the translation.
    EXPECT_EQ(glm::vec3(list.meshes[1].model[3]), glm::vec3(0, 4, 0));
    // A new main texture and colour on the material show on every cube in the next frame.
    auto tex = std::make_shared<render::Texture>();
    cube->setTexture("_MainTex", tex);
    cube->setColor("_Color", {1, 0, 0, 1});
    buildRenderList(*w.world, list);
    for (auto& m : list.meshes) {
        EXPECT_EQ(m.material->mainTex, tex);
        EXPECT_EQ(m.material->color, glm::vec4(1, 0, 0, 1));
    }
    EXPECT_EQ(cube->getTexture("_MainTex"), tex);
}

TEST(RenderList, LightsSkyAndTrailsComeFromTheScene) {
    RenderWorld w;
    GameObject* sun = w.world->createObject("Sun");
    // Turning 90 degrees about x takes the forward axis +z to -y, hence the expected direction.y
    // of -1.
    sun->transform().setLocalRotation(quatFromEulerDegrees({90, 0, 0}));  // pointing straight down
    // No kind is set here, so this also relies on a new light being directional.
    sun->addComponent<Light>()->intensity = 1.1f;
    auto* lamp = w.world->createObject("Lamp")->addComponent<Light>();
    lamp->kind = LightKind::Point;
    auto* settings = w.world->createObject("Sky")->addComponent<SceneSettings>();
    auto skyMat = std::make_shared<Material>();
    skyMat->setColor("_TopColor", {0, 0, 1, 1});
    settings->skyMaterial = skyMat;
    GameObject* mover = w.world->createObject("Trail");
    auto* trail = mover->addComponent<TrailRenderer>();
    trail->time = 0.35f;
    trail->minVertexDistance = 0.5f;
    // Each step moves 1 unit, more than the minimum distance of 0.5, so each frame adds a point.
    // After the last frame the point at z=6 is 0.3 s old and stays, while z=5 is 0.4 s old and
    // past the limit of 0.35 s.
    for (int i = 0; i < 10; ++i) {
        mover->transform().setPosition({0, 0, float(i)});
        w.world->frame(0.1f);
    }
    // Set after the last frame, so the list must take the colour from the component when it is
    // built, not from the recorded points.
    trail->startColor = glm::vec4(0, 1, 0, 1);  // changed at run time
    render::RenderList list;
    buildRenderList(*w.world, list);
    ASSERT_EQ(list.directionalLights.size(), 1u);
    EXPECT_NEAR(list.directionalLights[0].direction.y, -1.0f, 1e-5);
    EXPECT_EQ(list.pointLights.size(), 1u);
    EXPECT_EQ(list.sky.top, glm::vec4(0, 0, 1, 1));
    // The sky material sets just the top colour; the horizon comes from the scene settings.
    EXPECT_EQ(list.sky.horizon, glm::vec4(settings->skyHorizon));
    ASSERT_EQ(list.trails.size(), 1u);
    // Points older than 0.35 s are gone: the last four samples remain, oldest first.
    const std::vector<glm::vec3> expected = {{0, 0, 6}, {0, 0, 7}, {0, 0, 8}, {0, 0, 9}};
    // Exact comparison holds because the coordinates are small whole numbers, which floats store
    // without rounding.
    EXPECT_EQ(list.trails[0].points, expected);
    EXPECT_EQ(list.trails[0].startColor, glm::vec4(0, 1, 0, 1));
}

// Four images and texts are made, but the inactive one is left out, so three entries remain: the
// backdrop by its sorting order, then the panel, then the label as the panel's child.
TEST(RenderList, UiIsListedInDrawOrderScaledToTheScreen) {
    RenderWorld w;
    w.world->input().setScreenSize(540, 960);
    GameObject* canvasObj = w.world->createObject("HUD");
    auto* canvas = canvasObj->addComponent<Canvas>();
    canvas->scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    GameObject* panel = w.world->createObject("Panel", &canvasObj->transform());
    // At half scale 400x200 becomes 200x100 pixels. Around the screen's centre (270, 480) that
    // spans (170, 430) to (370, 530).
    panel->addComponent<RectTransform>()->sizeDelta = {400, 200};
    auto* img = panel->addComponent<Image>();
    img->fillMethod = render::FillKind::Radial360;
    img->setFillAmount(0.4f);
    GameObject* label = w.world->createObject("Label", &panel->transform());
    auto* rt = label->addComponent<RectTransform>();
    // Anchors at both corners with no extra size stretch the label over its parent, so its min
    // must equal the panel's.
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    rt->sizeDelta = {0, 0};
    auto* text = label->addComponent<Text>();
    text->text = "12";
    text->fontSize = 40;
    GameObject* hidden = w.world->createObject("Hidden", &canvasObj->transform());
    hidden->addComponent<Image>();
    hidden->setActive(false);
    // A second canvas with a lower sorting order draws first.
    GameObject* back = w.world->createObject("Backdrop");
    // Created last but expected first, so the sorting order has to outweigh the order of creation.
    back->addComponent<Canvas>()->sortingOrder = -1;
    back->addComponent<Image>()->color = Color(glm::vec4(0, 0, 0, 1));

    render::RenderList list;
    buildRenderList(*w.world, list);
    ASSERT_EQ(list.ui.size(), 3u);
    EXPECT_EQ(list.ui[0].max, glm::vec2(540, 960)) << "the backdrop canvas fills the screen";
    EXPECT_EQ(list.ui[1].min, glm::vec2(170, 430));  // 400x200 units at half scale, centred
    EXPECT_EQ(list.ui[1].max, glm::vec2(370, 530));
    EXPECT_EQ(list.ui[1].fill, render::FillKind::Radial360);
    EXPECT_FLOAT_EQ(list.ui[1].fillAmount, 0.4f);
    EXPECT_EQ(list.ui[2].text, "12");
    // Font sizes follow the canvas scale as well: 40 becomes 20.
    EXPECT_FLOAT_EQ(list.ui[2].fontSize, 20.0f);
    EXPECT_EQ(list.ui[2].min, list.ui[1].min);
}

}  // namespace
}  // namespace sr::test
