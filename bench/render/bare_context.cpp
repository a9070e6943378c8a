// A trivial GL program, what the game's cold start is held against: the same SDL window and
// OpenGL ES 3 context as the game (offscreen), one clear, the frame read back, exit.
//   bench_bare_context [WIDTHxHEIGHT]

#include <cstdio>
#include <vector>

#include <SDL.h>
#include <GLES3/gl3.h>

int main(int argc, char** argv) {
    int w = 1080, h = 1920;
    if (argc > 1 && std::sscanf(argv[1], "%dx%d", &w, &h) != 2) return std::fprintf(stderr, "bad size\n"), 2;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return std::fprintf(stderr, "%s\n", SDL_GetError()), 1;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* win = SDL_CreateWindow("bare", 0, 0, w, h, SDL_WINDOW_OPENGL);
    SDL_GLContext ctx = win ? SDL_GL_CreateContext(win) : nullptr;
    if (!ctx) return std::fprintf(stderr, "%s\n", SDL_GetError()), 1;
    glViewport(0, 0, w, h);
    glClearColor(0.3f, 0.6f, 0.9f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    std::vector<unsigned char> pixels(size_t(w) * size_t(h) * 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::printf("%d\n", int(pixels[0]));
    SDL_GL_DeleteContext(ctx);
    SDL_DestroyWindow(win);
    SDL_Quit();
    return 0;
}
