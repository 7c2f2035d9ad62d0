/*
 * Registers one instance that survives scene changes, settles its webhook address on waking, and
 * then posts messages as awaited web requests that report back through a callback.
 */
#include "game/matchmaking/WebHookManager.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/log/Log.h"
#include "engine/web/WebRequest.h"
#include "game/app/BuildConfiguration.h"
#include "game/app/Registration.h"

engine::Ref<WebHookManager>& WebHookManager::Instance() {
    return engine::App::Current().Instance<WebHookManager>();
}

void WebHookManager::Awake() {
    // A duplicate stops here, before it could mark itself persistent.
    if (!RegisterInstance(*this, InstancePolicy::LaterCopyDestroysItself).isInstance) return;
    if (!transform().parent()) app().DontDestroyOnLoad(gameObject());
    // An address already set on the component takes precedence over the build configuration's.
    if (webhook_url.empty()) webhook_url = BuildConfiguration::Current().webhookUrl;
}

// Both parameters are taken by value because the coroutine still needs them after the caller's own
// arguments may be gone.
engine::Task<void> WebHookManager::SendWebHook(std::string message, std::function<void(bool)> action) {
    bool success = false;
    if (webhook_url.empty()) {
        app().log().Warning("WebHookManager: no webhook address is configured; the message was not posted");
    } else {
        const engine::WebResponse response =
            co_await engine::web::PostForm(app(), webhook_url, {{"content", message}}, requestTimeout);
        success = response.success();
        if (!success)
            app().log().Warning("WebHookManager: the post to " + engine::web::RedactedAddress(webhook_url) +
                                " failed: " + response.error);
    }
    // Reached on every path, so without an address the callback still runs, with false.
    if (action) action(success);
}
