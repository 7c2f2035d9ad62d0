#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/App.h"
#include "engine/Task.h"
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

// Several clients on one back end in a temporary folder, with one test clock.
class ServicesWorld {
public:
    // `wallClock`: the services use the real clock (as another process on the machine does).
    explicit ServicesWorld(bool wallClock = false)
        : wallClock_(wallClock),
          backend(std::make_shared<services::embedded::EmbeddedBackend>(
              services::embedded::EmbeddedBackend::DatabasePath(dir.path()))) {}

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

private:
    bool wallClock_;

public:
    testsupport::TempDir dir;
    TestClock clock;
    std::shared_ptr<services::embedded::EmbeddedBackend> backend;
    std::vector<std::unique_ptr<Client>> clients;
};

}  // namespace servicestest
