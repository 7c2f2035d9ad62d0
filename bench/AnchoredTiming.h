#pragma once

// Times a subject beside its anchor within one benchmark, so both come from the same run on the
// same machine state: each iteration runs a batch of the subject, then a batch of the anchor, and
// the benchmark reports both per call and their ratio as counters ("ns", "anchor_ns", "ratio"),
// which the console shows in the benchmark's line and the JSON keeps.
#include <benchmark/benchmark.h>

#include <chrono>

namespace benchsupport {

class AnchoredTiming {
public:
    template <class Subject, class Anchor>
    void Iterate(int batch, Subject&& subject, Anchor&& anchor) {
        using Clock = std::chrono::steady_clock;
        const auto t0 = Clock::now();
        for (int i = 0; i < batch; ++i) subject();
        const auto t1 = Clock::now();
        for (int i = 0; i < batch; ++i) anchor();
        const auto t2 = Clock::now();
        subject_ += std::chrono::duration<double, std::nano>(t1 - t0).count();
        anchor_ += std::chrono::duration<double, std::nano>(t2 - t1).count();
        calls_ += batch;
    }
    // Adds the counters; `scale` turns one call into the unit reported (such as one forwarded state).
    void Report(benchmark::State& state, double scale = 1) const {
        if (calls_ == 0) return;
        state.counters["ns"] = subject_ / calls_ / scale;
        state.counters["anchor_ns"] = anchor_ / calls_ / scale;
        state.counters["ratio"] = anchor_ > 0 ? subject_ / anchor_ : 0;
    }

private:
    double subject_ = 0, anchor_ = 0;
    double calls_ = 0;
};

}  // namespace benchsupport
