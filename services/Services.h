#pragma once

#include <functional>
#include <memory>
#include <string>

#include "services/Advertising.h"
#include "services/AuthenticationService.h"
#include "services/CloudSaveService.h"
#include "services/GameServices.h"
#include "services/LobbyService.h"
#include "services/PushMessaging.h"
#include "services/RelayService.h"
#include "services/ServicesCore.h"

namespace engine {
class App;
}

namespace services {

namespace backend {
class ServicesBackend;
}

struct ServicesOptions {
    // The client's data folder: holds its stored session and, unless `backend` is given, the
    // database. Empty: the App's data folder.
    std::string dataDir;
    // Seconds for lobby expiry and record times; called from worker threads. Empty: the wall clock
    // (seconds since 1970, the same in every process on the machine).
    std::function<double()> clock;
    // A back end shared with other Apps of this process (the embedded one on another file, or a
    // services server's). Empty: the embedded one on <dataDir>/services.db.
    std::shared_ptr<backend::ServicesBackend> backend;
    // The URL of a services server ("http://host:port" or "https://..."): when set and `backend` is
    // empty, the services run on that server. Empty: the embedded back end.
    std::string servicesServer;
    // The address that relay allocations of this client name (its transport listens there).
    std::string relayHostAddress = "127.0.0.1";
    // Test mode: makes the advertising network (a simulated one) in place of the unsupported
    // desktop one. Empty: the desktop one.
    std::function<std::unique_ptr<Advertising>(engine::App&)> makeAdvertising;
    // Tests: makes the game-services client (a simulated account) in place of the unavailable
    // desktop one, given the back end and the services clock. Empty: the desktop one.
    std::function<std::unique_ptr<GameServices>(engine::App&, std::shared_ptr<backend::ServicesBackend>,
                                                std::function<double()>)>
        makeGameServices;
    // Tests: wraps the cloud save client (to fail chosen saves, say). Empty: the embedded one as is.
    std::function<std::unique_ptr<CloudSaveService>(std::unique_ptr<CloudSaveService>)> wrapCloudSave;
};

// Seconds since 1970 on the system clock.
double WallClockSeconds();

// One App's online services: each client interface on a services back end (embedded by default), and the
// platform-dependent ones (game services, push messaging, advertising). Main thread only; owned by
// the App (Install) or by a test, and outlived by the App.
class Services {
public:
    Services(engine::App& app, ServicesOptions options = {});
    ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    // Creates the App's services (replacing earlier ones) and keeps them in an App slot.
    static Services& Install(engine::App& app, ServicesOptions options = {});
    // The App's installed services, or null.
    static Services* Find(engine::App& app);

    ServicesCore& Core() { return *core_; }
    AuthenticationService& Authentication() { return *authentication_; }
    LobbyService& Lobby() { return *lobby_; }
    RelayService& Relay() { return *relay_; }
    CloudSaveService& CloudSave() { return *cloudSave_; }
    GameServices& Games() { return *games_; }
    PushMessaging& Push() { return *push_; }
    Advertising& Ads() { return *ads_; }

    const std::shared_ptr<backend::ServicesBackend>& backend() const { return backend_; }

private:
    std::shared_ptr<backend::ServicesBackend> backend_;
    std::unique_ptr<ServicesCore> core_;
    std::unique_ptr<AuthenticationService> authentication_;
    std::unique_ptr<LobbyService> lobby_;
    std::unique_ptr<RelayService> relay_;
    std::unique_ptr<CloudSaveService> cloudSave_;
    std::unique_ptr<GameServices> games_;
    std::unique_ptr<PushMessaging> push_;
    std::unique_ptr<Advertising> ads_;
};

}  // namespace services
