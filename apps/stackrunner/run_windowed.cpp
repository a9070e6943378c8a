#include <iostream>

#include "apps/stackrunner/run_modes.h"

namespace sr::app {

int runWindowed(const Options&) {
    std::cerr << "stackrunner: the window is not available in this build; use --headless\n";
    return 2;
}

}  // namespace sr::app
