#pragma once
// The frame's render stage: fills the frame data from the scene and hands it to the renderer.

#include <glm/glm.hpp>

#include "engine/core/world.h"
#include "engine/render/render_list.h"

namespace sr::app {

class SceneRenderer final : public System {
public:
    explicit SceneRenderer(render::Renderer& renderer) : renderer_(renderer) {}
    void setScreenSize(glm::ivec2 size) { size_ = size; }
    void render(World& world) override;
    const render::RenderList& lastList() const { return list_; }

private:
    render::Renderer& renderer_;
    render::RenderList list_;
    glm::ivec2 size_{0};
};

}  // namespace sr::app
