#include "net/NetworkTime.h"

#include <algorithm>
#include <cmath>

namespace net {

namespace {
// Larger errors are corrected at once; smaller ones by slewing, so animations and countdowns that
// read the clock do not jump.
constexpr double kSnapThreshold = 0.25;
constexpr double kSlewRate = 0.1;  // seconds of correction per second of real time
}  // namespace

double NetworkTime::ServerTime(double localNow) const {
    double t = isServer_ ? localNow - origin_ : (sampleCount_ > 0 ? localNow + offset_ : 0.0);
    lastReturned_ = std::max(lastReturned_, t);
    return lastReturned_;
}

void NetworkTime::StartServer(double localNow) {
    Reset();
    isServer_ = true;
    origin_ = localNow;
}

void NetworkTime::StartClient() {
    Reset();
}

void NetworkTime::Reset() {
    *this = NetworkTime{};
}

void NetworkTime::AddSample(double sentAt, double serverTime, double localNow) {
    double trip = std::max(0.0, localNow - sentAt);
    double offset = serverTime + trip / 2 - localNow;
    sampleOffsets_[sampleCount_ % kWindow] = offset;
    sampleTrips_[sampleCount_ % kWindow] = trip;
    ++sampleCount_;
    roundTrip_ = trip;
    int n = std::min(sampleCount_, kWindow);
    int best = 0;
    for (int i = 1; i < n; ++i)
        if (sampleTrips_[i] < sampleTrips_[best]) best = i;
    target_ = sampleOffsets_[best];
    if (sampleCount_ == 1) offset_ = target_;
}

bool NetworkTime::Update(double localNow, double dt) {
    if (sampleCount_ > 0) {
        double error = target_ - offset_;
        if (std::abs(error) > kSnapThreshold)
            offset_ = target_;
        else
            offset_ += std::clamp(error, -kSlewRate * dt, kSlewRate * dt);
    }
    if (localNow < nextRequest_) return false;
    // Frequent samples while the estimate settles, then a steady trickle.
    nextRequest_ = localNow + (sampleCount_ < kWindow ? 0.25 : 2.0);
    return true;
}

}  // namespace net
