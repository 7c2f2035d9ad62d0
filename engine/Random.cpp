/*
 * A xorshift generator with four 32-bit words of state, the same seed giving the same sequence.
 * Ranges and value() draw through NextUnit, which uses up scripted values before it touches the
 * generator.
 */
#include "engine/Random.h"

#include <algorithm>
#include <cmath>

namespace engine {

Random::Random() {
    InitState(0);
}

void Random::InitState(int32_t seed) {
    // Spread the seed over the state with the Mersenne-twister initialiser's multiplier.
    x_ = static_cast<uint32_t>(seed);
    // Adding 1 keeps the state from being all zero, which would yield zeros forever: seed 0 gives
    // x_ = 0 but y_ = 1.
    y_ = x_ * 1812433253u + 1u;
    z_ = y_ * 1812433253u + 1u;
    w_ = z_ * 1812433253u + 1u;
}

uint32_t Random::Next() {
    uint32_t t = x_ ^ (x_ << 11);
    x_ = y_;
    y_ = z_;
    z_ = w_;
    w_ = w_ ^ (w_ >> 19) ^ t ^ (t >> 8);
    return w_;
}

double Random::NextUnit(bool includeOne) {
    if (!script_.empty()) {
        double v = std::clamp(script_.front(), 0.0, 1.0);
        script_.pop_front();
        return v;
    }
    uint32_t bits = Next() & 0x7FFFFFu;
    // Dividing 23 bits by their largest value can give exactly 1; dividing by one more stays below
    // 1.
    return includeOne ? bits / double(0x7FFFFF) : bits / double(0x800000);
}

int Random::Range(int min, int max) {
    // An empty or reversed range uses up no draw.
    if (min >= max) return min;
    double u = NextUnit(false);
    int64_t span = int64_t(max) - int64_t(min);
    // The cap matters for a scripted 1.0: Range(0, 10) would compute 10, and gets 9, as max is
    // exclusive.
    int64_t offset = std::min<int64_t>(span - 1, int64_t(std::floor(u * double(span))));
    return int(int64_t(min) + offset);
}

float Random::Range(float min, float max) {
    return float(min + NextUnit(true) * (double(max) - min));
}

float Random::value() {
    return float(NextUnit(true));
}

void Random::Script(std::initializer_list<double> unitValues) {
    script_.insert(script_.end(), unitValues.begin(), unitValues.end());
}

}  // namespace engine
