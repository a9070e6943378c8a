/*
 * Builds the shared window and renderer inside a function-local static, so the first call fixes
 * both the size and the outcome: after a failed start, every later call gets the same error text.
 */
#include "tests/gles/gl_context.h"

#include <cstdlib>

namespace sr::testing {

GlContext& glContext(int width, int height) {
    static GlContext ctx = [&] {
        GlContext c;
        // Pins llvmpipe's vector width so golden images match across machines.
        setenv("LP_NATIVE_VECTOR_WIDTH", "128", 1);
        platform::WindowConfig config;
        config.offscreen = true;
        config.width = width;
        config.height = height;
        config.vsync = false;
        c.window = platform::Window::create(config, c.error);
        if (c.window) c.renderer = gles::GlesRenderer::create(c.error);
        return c;
    }();
    return ctx;
}

}  // namespace sr::testing
