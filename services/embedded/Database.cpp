#include "services/embedded/Database.h"

#include <chrono>
#include <thread>

#include "services/embedded/SecureRandom.h"

namespace services::embedded {

void Database::BackOff(int attempt) {
    // Up to a millisecond more with each attempt, drawn at random.
    const uint32_t micros = SecureRandom::Uniform(uint32_t(attempt) * 1000u) + 100u;
    std::this_thread::sleep_for(std::chrono::microseconds(micros));
}

}  // namespace services::embedded
