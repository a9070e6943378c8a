#include "engine/core/random.h"

namespace sr {

void Random::seed(int32_t s) {
    // Same initialisation as the common engines' xorshift128: a Mersenne-style linear recurrence
    // spreads one integer over the four words.
    x_ = uint32_t(s);
    y_ = x_ * 1812433253u + 1u;
    z_ = y_ * 1812433253u + 1u;
    w_ = z_ * 1812433253u + 1u;
}

uint32_t Random::next() {
    uint32_t t = x_ ^ (x_ << 11);
    x_ = y_;
    y_ = z_;
    z_ = w_;
    w_ = w_ ^ (w_ >> 19) ^ t ^ (t >> 8);
    return w_;
}

int Random::range(int min, int max) {
    if (max <= min) return min;
    uint64_t span = uint64_t(int64_t(max) - int64_t(min));
    return int(int64_t(min) + int64_t(next() % span));
}

float Random::range(float min, float max) {
    // 23 bits of mantissa over [0, 1] inclusive.
    float t = float(next() & 0x7FFFFFu) / float(0x7FFFFFu);
    return min + (max - min) * t;
}

}  // namespace sr
