/*
 * Reads milliseconds since the epoch from the replaceable clock function, or from the system clock
 * without one.
 */
#include "engine/Time.h"

#include <chrono>

namespace engine {

int64_t Time::WallClockMilliseconds() const {
    if (wallClockMilliseconds) return wallClockMilliseconds();
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace engine
