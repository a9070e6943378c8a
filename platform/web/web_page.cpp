#include "platform/web/web_page.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <string>
#include <utility>

extern "C" void sr_web_keep_sdl_helpers();  // library.js

namespace sr::platform::web {
namespace {

std::function<void()>& frameCallback() {
    static std::function<void()> f;
    return f;
}

void runOne(void*) {
    if (frameCallback()) frameCallback()();
}

}  // namespace

const char* savesDir() { return "/saves"; }

bool manualFrames() {
    return EM_ASM_INT({ return Module['srManualFrames'] ? 1 : 0; }) != 0;
}

void runFrames(std::function<void()> frame) {
    sr_web_keep_sdl_helpers();
    frameCallback() = std::move(frame);
    if (manualFrames()) {
        // The first frame is drawn at once so the page can say it is ready; the rest wait for
        // stackrunner.step(n).
        runOne(nullptr);
        emscripten_exit_with_live_runtime();
    }
    // 0: the browser's own rate (requestAnimationFrame), which also stops in a hidden tab.
    emscripten_set_main_loop_arg(runOne, nullptr, 0, 1);
}

void stepFrames(int n) {
    for (int i = 0; i < n; ++i) runOne(nullptr);
}

void stopWithError(const std::string& message) {
    emscripten_cancel_main_loop();
    frameCallback() = nullptr;
    EM_ASM({
        var text = UTF8ToString($0);
        console.error(text);
        if (Module['onAbort']) Module['onAbort'](text);
    }, message.c_str());
}

double nowSeconds() { return emscripten_get_now() / 1000.0; }

void signalReady() {
    EM_ASM({
        if (Module['srReady']) Module['srReady']();
    });
}

}  // namespace sr::platform::web

// Called by the page's stackrunner.step(n).
extern "C" EMSCRIPTEN_KEEPALIVE void sr_web_step(int n) { sr::platform::web::stepFrames(n); }
