#pragma once
// Draws a RenderList with OpenGL ES 3.0: sky, lit meshes in instanced batches (one draw call per
// mesh and material, however many cubes share them), trails, particles (into a multisampled
// buffer, resolved), then the UI canvas and the optional frame-time overlay. Needs a current
// GL ES 3 context (see platform/sdl/window.h).

#include <chrono>
#include <memory>
#include <string>

#include "engine/render/render_list.h"
#include "platform/gles/image_io.h"

namespace sr::gles {

class FontAtlas;

struct RendererOptions {
    std::string fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::string boldFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    // An atlas already packed from those fonts (on another thread while the context was made),
    // taken over by the renderer; null: the renderer packs it.
    FontAtlas* font = nullptr;
    // A folder for the linked programs as the driver's binaries (see program_cache.h); none
    // when empty.
    std::string programCacheDir;
    // Multisampling of the 3D scene: it is drawn into a buffer with this many samples a pixel
    // and resolved into the framebuffer before the UI, which is drawn at one sample a pixel
    // (so the window itself needs none). 0: no multisampling, everything drawn straight into
    // the framebuffer. Fewer when the driver has fewer.
    int msaaSamples = 4;
};

struct ProgramCacheStats;

class GlesRenderer final : public render::Renderer {
public:
    // Compiles the shaders, uploads the built-in meshes and packs the font atlas. Returns null
    // with the reason in `error` (a shader log, a missing font) when any of it fails.
    static std::unique_ptr<GlesRenderer> create(std::string& error, const RendererOptions& options = {});
    ~GlesRenderer() override;

    // Draws into the current framebuffer at list.screenWidth x list.screenHeight (the viewport
    // at creation when those are 0), which is bound again when it returns. Does not present:
    // take screenshots, then swap.
    void draw(const render::RenderList& list) override;
    render::RenderStats lastStats() const override;

    // How many drawn frames the driver may still be working on when draw() returns, as a swap
    // chain bounds them (default 2). Without a bound a software driver queues every frame of an
    // offscreen run until the read-back. 0 waits for each frame, so the frame's time includes
    // the GPU's part: what an offscreen run should report.
    void setFramesInFlight(int frames);

    // Waits until the driver has finished every frame drawn so far.
    void finish();

    // The development overlay (frame rate, frame time, draw calls) in the top-left corner.
    void setOverlayVisible(bool visible);
    bool overlayVisible() const;
    void toggleOverlay() { setOverlayVisible(!overlayVisible()); }

    // The framebuffer as it is now (after draw, before swap: the resolved scene with the UI on
    // it), rows bottom first.
    Image readPixels() const;
    // readPixels written as a PNG. False with the reason in `error` when it cannot be written.
    bool screenshot(const std::string& path, std::string& error) const;

    // What the program cache did for this renderer so far (all 0 without one).
    ProgramCacheStats programCacheStats() const;

    // Warnings about bad frame data (a texture whose pixel count does not match its size...),
    // each logged once and kept here.
    const std::vector<std::string>& warnings() const;

    struct Impl;

private:
    explicit GlesRenderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace sr::gles
