/*
 * Fills one list kept between frames, stamped with the last size given to setScreenSize.
 */
#include "apps/stackrunner/scene_renderer.h"

#include "engine/render/render_extract.h"

namespace sr::app {

void SceneRenderer::render(World& world) {
    buildRenderList(world, list_, size_);
    list_.screenWidth = size_.x;
    list_.screenHeight = size_.y;
    renderer_.draw(list_);
}

}  // namespace sr::app
