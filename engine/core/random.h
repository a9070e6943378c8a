#pragma once
// The seeded global random generator the game draws from (xorshift128, seeded from one integer).

#include <cstdint>

namespace sr {

class Random {
public:
    Random() { seed(0); }
    void seed(int32_t s);
    uint32_t next();
    // Integer in [min, max); min when max <= min.
    int range(int min, int max);
    // Float in [min, max], both ends included.
    float range(float min, float max);
    float value() { return range(0.0f, 1.0f); }

private:
    uint32_t x_, y_, z_, w_;
};

}  // namespace sr
