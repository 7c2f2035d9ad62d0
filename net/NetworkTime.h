#pragma once

#include <cstdint>

namespace net {

// The session's clock. On the server it is the server's own time since the session started. A
// client estimates it from round trips: each sample is the server's time plus half the round trip;
// the sample with the shortest round trip among the recent ones is the target, and the estimate moves
// toward it gradually (small corrections at a tenth of real time, large jumps at once), and it never
// runs backwards. All times in seconds.
class NetworkTime {
public:
    // The server's clock (server: exact; client: estimate, 0 before the first sample).
    double ServerTime(double localNow) const;
    // Last measured round trip to the server (client).
    double roundTrip() const { return roundTrip_; }
    bool hasSample() const { return sampleCount_ > 0; }

    void StartServer(double localNow);
    void StartClient();
    void Reset();
    // Client: one round trip: a request sent at local time `sentAt` answered with `serverTime`.
    void AddSample(double sentAt, double serverTime, double localNow);
    // Client, once per frame: moves the estimate toward the target; true when a request is due.
    bool Update(double localNow, double dt);

private:
    static constexpr int kWindow = 8;

    bool isServer_ = false;
    double origin_ = 0;
    double offset_ = 0;  // server time - local time
    double target_ = 0;
    double roundTrip_ = 0;
    double nextRequest_ = 0;
    int sampleCount_ = 0;
    double sampleOffsets_[kWindow] = {};
    double sampleTrips_[kWindow] = {};
    mutable double lastReturned_ = 0;
};

}  // namespace net
