#pragma once

#include <memory>

#include "services/ServicesCore.h"

namespace engine {
class App;
}

namespace services::embedded {

class EmbeddedBackend;

// Start-up of the embedded services: opens the shared database (creating its schema on first use)
// on a worker thread.
class EmbeddedServicesCore : public ServicesCore {
public:
    EmbeddedServicesCore(engine::App& app, std::shared_ptr<EmbeddedBackend> backend);

    ServicesState State() const override { return *state_; }
    engine::Task<void> Initialize() override;

private:
    engine::App& app_;
    std::shared_ptr<EmbeddedBackend> backend_;
    std::shared_ptr<ServicesState> state_;
    engine::Task<void> pending_;
};

}  // namespace services::embedded
