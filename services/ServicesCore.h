#pragma once

#include "engine/Task.h"

namespace services {

enum class ServicesState { Uninitialized, Initializing, Initialized };

// The online services' one-time start-up. Main thread only.
class ServicesCore {
public:
    virtual ~ServicesCore() = default;

    virtual ServicesState State() const = 0;
    // Starts the services (opens the back end). While it runs State() is Initializing; a second
    // call meanwhile waits for the same start-up; once initialised it completes at once. Fails with
    // RequestFailedException (CommonErrorCode::ServiceUnavailable) and returns to Uninitialized.
    virtual engine::Task<void> Initialize() = 0;
};

}  // namespace services
