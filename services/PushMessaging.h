#pragma once

#include <map>
#include <string>
#include <string_view>

#include "engine/Event.h"
#include "engine/Task.h"

namespace services {

enum class PushDependencyStatus { Available, NotAvailable };

std::string_view PushDependencyStatusName(PushDependencyStatus status);

struct PushMessage {
    std::string from;
    std::map<std::string, std::string> data;
};

// The push-messaging client. Main thread only. On the desktop build its dependency check answers
// NotAvailable and it raises no events.
class PushMessaging {
public:
    virtual ~PushMessaging() = default;

    // Whether the client can run here; resumes on the main thread.
    virtual engine::Task<PushDependencyStatus> CheckDependencies() = 0;

    // The device's registration token (a credential: never log or store it).
    engine::Event<const std::string&> tokenReceived;
    engine::Event<const PushMessage&> messageReceived;
};

}  // namespace services
