#pragma once

#include "services/PushMessaging.h"

namespace services {

// Push messaging on the desktop build: not available; no token and no messages ever arrive.
class DesktopPushMessaging : public PushMessaging {
public:
    engine::Task<PushDependencyStatus> CheckDependencies() override {
        return engine::Task<PushDependencyStatus>::FromResult(PushDependencyStatus::NotAvailable);
    }
};

}  // namespace services
