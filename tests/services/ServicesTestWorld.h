#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/App.h"
#include "engine/Task.h"
#include "engine/log/Log.h"
#include "services/Services.h"
#include "services/embedded/EmbeddedBackend.h"
#include "tests/support/TempDir.h"

namespace servicestest {

// A services clock that tests move by hand (read from worker threads, hence atomic).
class TestClock {
public:
    double Now() const { return now_.load(); }
    void Advance(double seconds) { now_.store(now_.load() + seconds); }
    std::function<double()> Fn() {
        return [this] { return Now(); };
    }

private:
    std::atomic<double> now_{1'000'000.0};
};

// Steps the App until the task is done: the work runs on real worker threads, so the wait is
// bounded in wall-clock time.
template <class T>
void WaitFor(engine::App& app, const engine::Task<T>& task, double timeoutSeconds = 30) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (!task.IsDone()) {
        app.Step(0.01f);
        if (task.IsDone()) break;
        if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("service call timed out");
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// The exception a task failed with, as E (a test failure when it succeeded or failed otherwise).
template <class E, class T>
E FailureOf(engine::App& app, const engine::Task<T>& task) {
    WaitFor(app, task);
    try {
        task.Result();
    } catch (const E& e) {
        return e;
    } catch (const std::exception& e) {
        ADD_FAILURE() << "failed with another exception: " << e.what();
        throw;
    }
    ADD_FAILURE() << "succeeded where a failure was expected";
    throw std::logic_error("no failure");
}

// One client: an App with its own data folder and its services on a shared back end.
struct Client {
    Client(const std::string& name, const std::string& dataDir, services::ServicesOptions options)
        : app(engine::AppOptions{.name = name, .dataDir = dataDir}), services(app, std::move(options)) {}

    template <class T>
    decltype(auto) Await(const engine::Task<T>& task) {
        WaitFor(app, task);
        if constexpr (std::is_void_v<T>)
            task.Result();
        else
            return T(task.Result());
    }
    template <class E, class T>
    E Fail(const engine::Task<T>& task) {
        return FailureOf<E>(app, task);
    }

    services::AuthenticationService& auth() { return services.Authentication(); }
    services::LobbyService& lobby() { return services.Lobby(); }

    engine::App app;
    services::Services services;
};

// The back end of a world, of one kind, and the stores behind it as the services' operator reaches
// them (issuing access codes for the simulated game services, banning, checking relay keys): never
// through a client.
class WorldBackend {
public:
    virtual ~WorldBackend() = default;
    // What the world's clients are given.
    virtual std::shared_ptr<services::backend::ServicesBackend> ClientBackend() = 0;
    virtual services::embedded::AccountStore& accounts() = 0;
    virtual services::embedded::RelayStore& relay() = 0;
    // A back end of this kind that cannot start: its database cannot be opened, its server is not
    // reached.
    virtual std::shared_ptr<services::backend::ServicesBackend> Unreachable() = 0;
    // The log of the services server, or null when the clients reach the stores directly.
    virtual engine::Log* ServerLog() { return nullptr; }
};

// A kind of back end the behaviour tests run on: `make` builds one in a world's folder, on the
// world's services clock.
struct BackendKind {
    std::string name;
    std::function<std::unique_ptr<WorldBackend>(const std::string& dir, std::function<double()> clock)> make;
};

// The embedded back end: one database file in the world's folder.
inline BackendKind EmbeddedKind() {
    class Embedded : public WorldBackend {
    public:
        explicit Embedded(const std::string& dir)
            : dir_(dir),
              backend_(std::make_shared<services::embedded::EmbeddedBackend>(
                  services::embedded::EmbeddedBackend::DatabasePath(dir))) {}
        std::shared_ptr<services::backend::ServicesBackend> ClientBackend() override { return backend_; }
        services::embedded::AccountStore& accounts() override { return backend_->accounts(); }
        services::embedded::RelayStore& relay() override { return backend_->relay(); }
        std::shared_ptr<services::backend::ServicesBackend> Unreachable() override {
            // A database whose folder is a file.
            const std::string blocked = dir_ + "/not-a-folder";
            std::ofstream(blocked) << "x";
            return std::make_shared<services::embedded::EmbeddedBackend>(blocked + "/services.db");
        }

    private:
        std::string dir_;
        std::shared_ptr<services::embedded::EmbeddedBackend> backend_;
    };
    return {"Embedded", [](const std::string& dir, std::function<double()>) -> std::unique_ptr<WorldBackend> {
                return std::make_unique<Embedded>(dir);
            }};
}

// The back-end kinds the behaviour tests of this test program run on (each test folder's own file
// defines them).
std::vector<BackendKind> BackendKinds();

// A behaviour test of the services, run once on each of BackendKinds().
class BackendTest : public ::testing::TestWithParam<BackendKind> {};

inline std::string KindName(const ::testing::TestParamInfo<BackendKind>& info) {
    return info.param.name;
}
inline void PrintTo(const BackendKind& kind, std::ostream* out) {
    *out << kind.name;
}

// Declares the suite of TEST_P behaviour tests `suite`, run on each of BackendKinds() and named
// after the kind ("suite.Test/Embedded").
#define SERVICES_BACKEND_SUITE(suite)                                                      \
    class suite : public ::servicestest::BackendTest {};                                   \
    INSTANTIATE_TEST_SUITE_P(, suite, ::testing::ValuesIn(::servicestest::BackendKinds()), \
                             ::servicestest::KindName)

// Several clients on one back end in a temporary folder, with one test clock.
class ServicesWorld {
public:
    // `wallClock`: the services use the real clock (as another process on the machine does).
    explicit ServicesWorld(const BackendKind& kind = EmbeddedKind(), bool wallClock = false)
        : wallClock_(wallClock),
          stores(kind.make(dir.path(),
                           wallClock ? std::function<double()>(services::WallClockSeconds) : clock.Fn())),
          backend(stores->ClientBackend()) {}

    // A client with its own data folder `name` (so its own stored session), on the world's back
    // end unless `options` names another (another busy timeout, a database elsewhere).
    Client& Add(const std::string& name, services::ServicesOptions options = {}) {
        const std::string dataDir = DataDir(name);
        options.dataDir = dataDir;
        if (!wallClock_) options.clock = clock.Fn();
        if (!options.backend) options.backend = backend;
        clients.push_back(std::make_unique<Client>(name, dataDir, std::move(options)));
        return *clients.back();
    }
    // A client signed in as a new guest.
    Client& AddGuest(const std::string& name) {
        Client& c = Add(name);
        c.Await(c.auth().SignInAnonymously());
        return c;
    }
    std::string DataDir(const std::string& name) const { return dir.path() + "/" + name; }

    // The embedded back end of an embedded world, for the tests of its database file.
    services::embedded::EmbeddedBackend& embedded() {
        auto* file = dynamic_cast<services::embedded::EmbeddedBackend*>(backend.get());
        if (file == nullptr) throw std::logic_error("the world's back end is not the embedded one");
        return *file;
    }

private:
    bool wallClock_;

public:
    testsupport::TempDir dir;
    TestClock clock;
    std::shared_ptr<WorldBackend> stores;
    std::shared_ptr<services::backend::ServicesBackend> backend;  // the clients'
    std::vector<std::unique_ptr<Client>> clients;
};

}  // namespace servicestest
