#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>

namespace engine {

// The App's random generator (xorshift128). Tests can script the next draws: each scripted value is
// a unit value in [0, 1] that the next draw maps into its range instead of drawing.
class Random {
public:
    Random();

    void InitState(int32_t seed);
    // Whole number in [min, max); min >= max gives min.
    int Range(int min, int max);
    // Number in [min, max], both ends included.
    float Range(float min, float max);
    // Unit value in [0, 1].
    float value();

    void Script(std::initializer_list<double> unitValues);
    void ClearScript() { script_.clear(); }
    size_t ScriptedLeft() const { return script_.size(); }

private:
    uint32_t Next();
    double NextUnit(bool includeOne);

    uint32_t x_, y_, z_, w_;
    std::deque<double> script_;
};

}  // namespace engine
