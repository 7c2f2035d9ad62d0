#pragma once

#include <functional>
#include <string>

#include "engine/Behaviour.h"
#include "engine/Ref.h"
#include "engine/Task.h"

// Posts messages to the chat-service webhook whose address the build configuration names. Kept for
// the whole run; the first instance wins and a later copy destroys its own object.
class WebHookManager : public engine::Behaviour {
public:
    static engine::Ref<WebHookManager>& Instance();

    // The webhook address; it carries the channel's access token, so only its scheme and host are
    // ever logged. Empty: nothing is posted.
    std::string webhook_url;
    // Seconds a post may take before it counts as failed.
    float requestTimeout = 30;

    void Awake() override;

    // Posts `message` as the form field "content"; `action`, when given, learns whether it worked.
    // A failure is logged without the address's secret part.
    engine::Task<void> SendWebHook(std::string message, std::function<void(bool)> action = {});
};
