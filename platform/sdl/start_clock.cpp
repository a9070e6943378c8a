#include "platform/sdl/start_clock.h"

#include <time.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <unistd.h>

#include <cstdio>
#include <cstring>
#endif

namespace sr::platform {

namespace {

bool noted = false;
double startMs = 0.0;  // on the clock below
StartSample atMain;

#ifndef __EMSCRIPTEN__
double nowMs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// The kernel's start time of this process (since boot, to the tick), or -1.
double kernelStartMs() {
    std::FILE* f = std::fopen("/proc/self/stat", "r");
    if (!f) return -1.0;
    char buf[1024];
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = 0;
    // The command name may hold spaces and brackets: fields count from the last ')'.
    const char* p = std::strrchr(buf, ')');
    if (!p) return -1.0;
    unsigned long long ticks = 0;
    // After ')': state is field 3, starttime field 22.
    if (std::sscanf(p + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu",
                    &ticks) != 1)
        return -1.0;
    const long hz = sysconf(_SC_CLK_TCK);
    return hz > 0 ? double(ticks) * 1e3 / double(hz) : -1.0;
}
#endif

}  // namespace

void noteMainEntry() {
    if (noted) return;
    noted = true;
#ifdef __EMSCRIPTEN__
    startMs = 0.0;  // the page's own clock starts with the page
    atMain.ms = atMain.cpuMs = emscripten_get_now();
#else
    const double main = nowMs(CLOCK_BOOTTIME);
    const double cpu = nowMs(CLOCK_PROCESS_CPUTIME_ID);
    startMs = main - cpu;
    const double kernel = kernelStartMs();
    const double tick = 1e3 / double(sysconf(_SC_CLK_TCK));
    if (kernel >= 0.0) {
        // A process preempted before main ran longer than it worked: the tick bounds that.
        if (startMs > kernel + tick) startMs = kernel + tick;
        if (startMs < kernel) startMs = kernel;
    }
    atMain = {main - startMs, cpu};
#endif
}

StartSample mainEntry() {
    noteMainEntry();
    return atMain;
}

StartSample sinceProcessStart() {
    noteMainEntry();
    StartSample s;
#ifdef __EMSCRIPTEN__
    s.ms = emscripten_get_now();
    s.cpuMs = s.ms;
#else
    s.ms = nowMs(CLOCK_BOOTTIME) - startMs;
    s.cpuMs = nowMs(CLOCK_PROCESS_CPUTIME_ID);
#endif
    return s;
}

}  // namespace sr::platform
