#pragma once
// How long since this process started, for the cold start's figures: the game's report and the
// bare GL program it is held against both count from the same moment.
//
// The kernel keeps a process's start only to the clock tick (10 ms); the moment main() began is
// exact, and before it the process only ran (exec, the dynamic linker), so main's entry minus the
// CPU time spent until then places the start more finely, kept inside the kernel's tick.

namespace sr::platform {

struct StartSample {
    double ms = 0.0;     // wall time since the process started
    double cpuMs = 0.0;  // CPU time of every thread of the process so far
};

// Call first thing in main(); later calls keep the first answer.
void noteMainEntry();
// When main() began (or, where nobody noted it, when the clock was first asked).
StartSample mainEntry();
// Since the process started.
StartSample sinceProcessStart();

}  // namespace sr::platform
