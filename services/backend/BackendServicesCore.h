#pragma once

#include <memory>

#include "services/ServicesCore.h"

namespace engine {
class App;
}

namespace services::backend {

class ServicesBackend;

// Start-up of the services: gets the back end ready (the embedded one opens its database, creating
// its schema on first use) on a worker thread.
class BackendServicesCore : public ServicesCore {
public:
    BackendServicesCore(engine::App& app, std::shared_ptr<ServicesBackend> backend);

    ServicesState State() const override { return *state_; }
    engine::Task<void> Initialize() override;

private:
    engine::App& app_;
    std::shared_ptr<ServicesBackend> backend_;
    std::shared_ptr<ServicesState> state_;
    engine::Task<void> pending_;
};

}  // namespace services::backend
