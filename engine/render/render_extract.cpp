/*
 * Rebuilds a RenderList from the current state of the world: camera and scene settings first, then
 * lights, meshes, trails, particles, debug lines and UI. RenderList::clear() empties only the
 * vectors, so the camera, sky, fog and ambient light are put back to defaults here before the
 * scene overrides them. Lights, meshes, trails and particle emitters whose destruction has been
 * requested are left out. Mesh entries point into live materials, so the list must not outlast
 * them.
 */
#include "engine/render/render_extract.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/debug_draw.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particles.h"
#include "engine/render/scene_settings.h"
#include "engine/render/trail.h"
#include "engine/ui/ui_draw.h"

namespace sr {

void buildRenderList(World& world, render::RenderList& list) {
    const Input& in = world.input();
    buildRenderList(world, list, glm::ivec2(in.screenWidth(), in.screenHeight()));
}

void buildRenderList(World& world, render::RenderList& list, glm::ivec2 screen) {
    // Trails keep their point storage from frame to frame: refilled in place below.
    std::vector<render::TrailDraw> trails = std::move(list.trails);
    list.clear();
    // Moved out before clear() and back after it, since clearing would destroy each TrailDraw
    // along with its points.
    list.trails = std::move(trails);
    list.screenWidth = screen.x;
    list.screenHeight = screen.y;
    // Used for the aspect ratio only, and at least 1 each way: a screen of 800 x 0 gives 800 / 1
    // instead of a division by zero. The list keeps the raw size.
    const glm::vec2 size(float(std::max(1, screen.x)), float(std::max(1, screen.y)));

    list.camera = render::CameraView{};
    if (Camera* cam = Camera::main(world)) {
        list.camera.view = cam->viewMatrix();
        list.camera.projection = cam->projectionMatrix(size.x / size.y);
        list.camera.position = cam->transform().position();
        list.camera.clearColor = cam->clearColor;
        list.camera.drawSky = cam->clear == CameraClear::Sky;
    }

    list.sky = render::Sky{};
    list.fog = render::Fog{};
    list.ambient = glm::vec3(0.35f);
    if (SceneSettings* s = world.findObjectOfType<SceneSettings>()) {
        list.sky = s->sky();
        list.ambient = s->ambient;
        list.fog.enabled = s->fog;
        list.fog.color = s->fogColor;
        list.fog.start = s->fogStart;
        list.fog.end = s->fogEnd;
    }

    for (Light* l : world.enabledComponentsOfType<Light>()) {
        if (l->destroyRequested()) continue;
        const glm::vec3 color(l->color);
        // Any kind other than Directional goes out as a point light with a range.
        if (l->kind == LightKind::Directional)
            list.directionalLights.push_back({glm::normalize(l->transform().forward()), color, l->intensity});
        else
            list.pointLights.push_back({l->transform().position(), color, l->intensity, l->range});
    }

    for (MeshRenderer* m : world.enabledComponentsOfType<MeshRenderer>()) {
        if (m->destroyRequested()) continue;
        // Takes the address of the material's data, not a copy, so draws sharing a material share
        // one MaterialData.
        list.meshes.push_back({m->mesh, m->material ? &m->material->data() : nullptr, m->transform().localToWorld()});
    }

    // One slot per trail that is on, drawn or not (a trail with fewer than two points draws
    // nothing), so the slots and their point storage stay from frame to frame.
    size_t trailSlots = 0;
    for (TrailRenderer* t : world.enabledComponentsOfType<TrailRenderer>()) {
        if (t->destroyRequested()) continue;
        if (trailSlots == list.trails.size()) list.trails.emplace_back();
        t->draw(list.trails[trailSlots++]);
    }
    // Drops slots left from a frame with more trails: with 3 slots and 2 trails on, two are
    // refilled and the third goes.
    list.trails.resize(trailSlots);

    for (ParticleEmitter* e : world.enabledComponentsOfType<ParticleEmitter>())
        if (!e->destroyRequested()) e->draw(list.particles);

    if (const DebugDraw* d = world.system<DebugDraw>())
        for (const DebugLine& l : d->lines()) list.lines.push_back({l.from, l.to, l.color, l.depthTest});

    buildUiDraws(world, list.ui);
}

}  // namespace sr
