#include "services/embedded/Database.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "services/embedded/SecureRandom.h"

namespace services::embedded {

void Database::BackOff(int attempt) {
    // A random wait whose range doubles with each attempt (0.5 ms, 1 ms, ... up to 64 ms), so that
    // transactions that keep conflicting spread out instead of meeting again.
    const uint32_t range = 500u << std::min(attempt - 1, 7);
    const uint32_t micros = SecureRandom::Uniform(range) + 100u;
    std::this_thread::sleep_for(std::chrono::microseconds(micros));
}

}  // namespace services::embedded
