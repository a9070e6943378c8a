#pragma once
// Fills the frame data the renderer draws from the scene: the main camera (tagged "MainCamera",
// else the first active camera), the sky, ambient light and fog of the first SceneSettings, every
// active light, every active and enabled MeshRenderer, trails, particles, and every canvas's UI in
// draw order. The screen size is sr::Input's unless given.

#include <vector>

#include <glm/glm.hpp>

#include "engine/render/render_list.h"

namespace sr {

class World;

void buildRenderList(World& world, render::RenderList& list);
void buildRenderList(World& world, render::RenderList& list, glm::ivec2 screen);

}  // namespace sr
