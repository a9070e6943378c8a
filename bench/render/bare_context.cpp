// A trivial GL program, what the game's cold start is held against: the same SDL window and
// OpenGL ES 3 context as the game (offscreen) and the same 4x multisampled buffer the game's
// renderer draws its scene into, one clear of it resolved into the window's framebuffer and
// finished by the driver, the frame read back, exit. Prints when the clear was finished, counted
// from the process's start as the game's `--report` counts its first frame ("start"), so the two
// figures pair up.
//   bench_bare_context [WIDTHxHEIGHT]

#include <cstdio>
#include <vector>

#include <SDL.h>
#include <GLES3/gl3.h>

#include "platform/sdl/start_clock.h"

int main(int argc, char** argv) {
    sr::platform::noteMainEntry();
    int w = 1080, h = 1920;
    if (argc > 1 && std::sscanf(argv[1], "%dx%d", &w, &h) != 2) return std::fprintf(stderr, "bad size\n"), 2;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return std::fprintf(stderr, "%s\n", SDL_GetError()), 1;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    // The game's own window framebuffer: 8 bits a channel with alpha, 24 bits of depth, no
    // multisampling (the renderer has a multisampled buffer of its own, made below).
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    SDL_Window* win = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                       SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_GLContext ctx = win ? SDL_GL_CreateContext(win) : nullptr;
    if (!ctx) return std::fprintf(stderr, "%s\n", SDL_GetError()), 1;
    const sr::platform::StartSample context = sr::platform::sinceProcessStart();
    GLuint fbo = 0, rbs[2] = {};
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(2, rbs);
    glBindRenderbuffer(GL_RENDERBUFFER, rbs[0]);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_RGBA8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, rbs[1]);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_DEPTH_COMPONENT24, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rbs[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rbs[1]);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return std::fprintf(stderr, "no 4x buffer\n"), 1;
    glViewport(0, 0, w, h);
    glClearColor(0.3f, 0.6f, 0.9f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glFinish();
    const sr::platform::StartSample done = sr::platform::sinceProcessStart();
    std::vector<unsigned char> pixels(size_t(w) * size_t(h) * 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    const sr::platform::StartSample main = sr::platform::mainEntry();
    std::printf("{\"first_frame_ms\": %.2f, \"first_frame_cpu_ms\": %.2f, \"before_main_ms\": %.2f, \"context_ms\": %.2f, "
                "\"red\": %d}\n",
                done.ms, done.cpuMs, main.ms, context.ms, int(pixels[0]));
    SDL_GL_DeleteContext(ctx);
    SDL_DestroyWindow(win);
    SDL_Quit();
    return 0;
}
