#pragma once
// The world's clocks. deltaTime is the scaled length of the current frame; fixedDeltaTime the
// length of one physics step. During fixed steps `time` advances by fixedDeltaTime per step.

#include <cstdint>

namespace sr {

struct Clock {
    float deltaTime = 0.0f;          // scaled frame time
    float unscaledDeltaTime = 0.0f;  // frame time before time scale
    float fixedDeltaTime = 0.02f;    // physics step length
    float timeScale = 1.0f;
    float maximumDeltaTime = 1.0f / 3.0f;  // longer frames are cut to this (at most this many steps)
    int maxFixedStepsPerFrame = 8;
    double time = 0.0;          // scaled game time at the start of the frame
    double fixedTime = 0.0;     // game time of the last physics step
    double unscaledTime = 0.0;  // unscaled game time
    double realTime = 0.0;      // wall-clock seconds since start, fed by the app loop
    uint64_t frameCount = 0;
    int targetFrameRate = 60;   // honoured by the app loop
    bool inFixedStep = false;
};

}  // namespace sr
