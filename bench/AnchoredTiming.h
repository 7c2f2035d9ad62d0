#pragma once

// Times a subject beside its anchor within one benchmark, so both come from the same run on the
// same machine state: each iteration runs a batch of the subject, then a batch of the anchor, and
// the benchmark reports both per call and their ratio as counters ("ns", "anchor_ns", "ratio"),
// which the console shows in the benchmark's line and the JSON keeps. Time is this thread's CPU
// time: on a shared machine a batch the scheduler interrupts would otherwise count others' work.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <ctime>
#include <vector>

namespace benchsupport {

// This thread's CPU time in nanoseconds.
inline double ThreadNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// The median of timed samples: one that a page fault or an interrupt hit says nothing about the code.
inline double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

class AnchoredTiming {
public:
    template <class Subject, class Anchor>
    void Iterate(int batch, Subject&& subject, Anchor&& anchor) {
        const double t0 = ThreadNs();
        for (int i = 0; i < batch; ++i) subject();
        const double t1 = ThreadNs();
        for (int i = 0; i < batch; ++i) anchor();
        const double t2 = ThreadNs();
        subject_ += t1 - t0;
        anchor_ += t2 - t1;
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
