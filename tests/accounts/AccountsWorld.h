#pragma once

// One client App signed in to the embedded services in a temporary folder, with a cloud save that
// a test can make fail, and waits that step the App while service work runs on other threads.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/Task.h"
#include "game/accounts/DatabaseHandler.h"
#include "services/Exceptions.h"
#include "services/Services.h"
#include "tests/support/TempDir.h"

namespace accountstest {

// Steps `app` until `done` holds, for at most about `seconds` of real time.
inline bool StepUntil(engine::App& app, const std::function<bool()>& done, double seconds = 10) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        app.Step(0.02f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

template <class T>
T Await(engine::App& app, engine::Task<T> task) {
    EXPECT_TRUE(StepUntil(app, [&] { return task.IsDone(); }));
    return task.Result();
}

// The embedded cloud save, with saves that fail on request; it records every set of items sent.
class FlakyCloudSave : public services::CloudSaveService {
public:
    explicit FlakyCloudSave(std::unique_ptr<services::CloudSaveService> inner) : inner_(std::move(inner)) {}

    int failNextSaves = 0;
    bool failLoads = false;
    std::vector<std::map<std::string, std::string>> sent;

    engine::Task<std::map<std::string, std::string>> LoadAll() override {
        if (failLoads)
            return engine::Task<std::map<std::string, std::string>>::FromException(std::make_exception_ptr(
                services::CloudSaveException(services::CloudSaveErrorCode::ServiceUnavailable, "down")));
        return inner_->LoadAll();
    }
    engine::Task<void> Save(const std::map<std::string, std::string>& items) override {
        sent.push_back(items);
        if (failNextSaves > 0) {
            --failNextSaves;
            return engine::Task<void>::FromException(std::make_exception_ptr(
                services::CloudSaveException(services::CloudSaveErrorCode::ServiceUnavailable, "down")));
        }
        return inner_->Save(items);
    }
    services::CloudSaveService& inner() { return *inner_; }

private:
    std::unique_ptr<services::CloudSaveService> inner_;
};

// A client App with its services installed and initialised (not signed in).
struct ClientWorld {
    testsupport::TempDir dir;
    engine::App app{engine::AppOptions{.name = "client", .dataDir = dir.path()}};
    engine::App::Scope scope{app};
    FlakyCloudSave* cloud = nullptr;

    explicit ClientWorld(services::ServicesOptions options = {}) {
        options.wrapCloudSave = [this](std::unique_ptr<services::CloudSaveService> inner) {
            auto flaky = std::make_unique<FlakyCloudSave>(std::move(inner));
            cloud = flaky.get();
            return std::unique_ptr<services::CloudSaveService>(std::move(flaky));
        };
        services::Services::Install(app, std::move(options));
        Await(app, services().Core().Initialize());
    }
    services::Services& services() { return *services::Services::Find(app); }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) app.Step(0.02f);
    }
    bool StepUntil(const std::function<bool()>& done) { return accountstest::StepUntil(app, done); }

    // A guest signed in with its records loaded into a new DatabaseHandler (stored items first).
    DatabaseHandler& SignedInRecords(const std::map<std::string, std::string>& stored = {}) {
        Await(app, services().Authentication().SignInAnonymously());
        if (!stored.empty()) Await(app, cloud->inner().Save(stored));
        engine::GameObject& holder = app.CreateGameObject("Services");
        DatabaseHandler& records = holder.AddComponent<DatabaseHandler>();
        Step();
        records.LoadFullData();
        EXPECT_TRUE(StepUntil([&] { return records.isDataLoaded; }));
        return records;
    }
    std::map<std::string, std::string> Stored() { return Await(app, cloud->inner().LoadAll()); }
};

}  // namespace accountstest
