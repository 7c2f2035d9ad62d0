/*
 * Builds one App's set of online-service clients on a single back end, which the options supply
 * directly, place on a server or open from a database in the data folder. The authentication
 * client is made before the lobby, relay and cloud save clients because they read the session
 * state it owns. The finished set is kept in an App slot, where later lookups find it.
 */
#include "services/Services.h"

#include <chrono>

#include "engine/App.h"
#include "services/backend/BackendAuthenticationService.h"
#include "services/backend/BackendCloudSaveService.h"
#include "services/backend/BackendLobbyService.h"
#include "services/backend/BackendRelayService.h"
#include "services/backend/BackendServicesCore.h"
#include "services/desktop/DesktopAdvertising.h"
#include "services/desktop/DesktopGameServices.h"
#include "services/desktop/DesktopPushMessaging.h"
#include "services/embedded/EmbeddedBackend.h"
#include "services/remote/RemoteBackend.h"

namespace services {

namespace {
struct ServicesSlot {
    std::unique_ptr<Services> services;
};
}  // namespace

double WallClockSeconds() {
    using namespace std::chrono;
    // duration<double> keeps the fraction: 1500 ms since the epoch gives 1.5.
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

Services::Services(engine::App& app, ServicesOptions options) {
    std::string dataDir = options.dataDir.empty() ? app.dataDir() : options.dataDir;
    backend::Clock clock = options.clock ? options.clock : backend::Clock(WallClockSeconds);
    // A given `backend` wins over a server URL; with both set, the URL is ignored.
    if (options.backend)
        backend_ = options.backend;
    else if (!options.servicesServer.empty())
        backend_ =
            std::make_shared<remote::RemoteBackend>(remote::RemoteBackendOptions{options.servicesServer});
    else
        backend_ =
            std::make_shared<embedded::EmbeddedBackend>(embedded::EmbeddedBackend::DatabasePath(dataDir));

    auto authentication =
        std::make_unique<backend::BackendAuthenticationService>(app, backend_, dataDir, clock);
    // Read before the move below empties `authentication`. The other clients share this one
    // SessionState, so they see a sign-in at once.
    auto session = authentication->session();
    authentication_ = std::move(authentication);
    core_ = std::make_unique<backend::BackendServicesCore>(app, backend_);
    lobby_ = std::make_unique<backend::BackendLobbyService>(app, backend_, session, clock);
    relay_ = std::make_unique<backend::BackendRelayService>(app, backend_, session, clock,
                                                            options.relayHostAddress);
    cloudSave_ = std::make_unique<backend::BackendCloudSaveService>(app, backend_, session, clock);
    // The wrapper takes ownership of the real client and must return a non-null one, since
    // CloudSave() dereferences it.
    if (options.wrapCloudSave) cloudSave_ = options.wrapCloudSave(std::move(cloudSave_));

    if (options.makeGameServices)
        games_ = options.makeGameServices(app, backend_, clock);
    else
        games_ = std::make_unique<DesktopGameServices>();
    push_ = std::make_unique<DesktopPushMessaging>();
    if (options.makeAdvertising)
        ads_ = options.makeAdvertising(app);
    else
        ads_ = std::make_unique<DesktopAdvertising>(app);
}

Services::~Services() = default;

Services& Services::Install(engine::App& app, ServicesOptions options) {
    auto& slot = app.Slot<ServicesSlot>();
    // The new set is fully built before the assignment destroys the old one. References from an
    // earlier Install or Find dangle afterwards.
    slot.services = std::make_unique<Services>(app, std::move(options));
    return *slot.services;
}

Services* Services::Find(engine::App& app) {
    return app.Slot<ServicesSlot>().services.get();
}

}  // namespace services
