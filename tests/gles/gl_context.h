#pragma once
// One offscreen window and renderer shared by the GL tests of this binary (a GL context is
// costly to make and llvmpipe keeps one per thread).

#include "platform/gles/gles_renderer.h"
#include "platform/sdl/window.h"

namespace sr::testing {

struct GlContext {
    std::unique_ptr<platform::Window> window;
    std::unique_ptr<gles::GlesRenderer> renderer;
    std::string error;
};

// Created on first use at the given size (later calls get the first one).
GlContext& glContext(int width = 270, int height = 480);

}  // namespace sr::testing
