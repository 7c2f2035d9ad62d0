#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/App.h"
#include "tests/support/TempDir.h"

namespace testsupport {

// Several Apps in one process, each with its own data folder, stepped together frame by frame on a
// controlled clock (each Step advances every App by the same dt, in the order they were added).
class AppWorld {
public:
    AppWorld() = default;
    AppWorld(const AppWorld&) = delete;
    AppWorld& operator=(const AppWorld&) = delete;
    ~AppWorld();

    // A new App named `name` whose data folder is <world temp>/<name>.
    engine::App& Add(const std::string& name);
    engine::App& operator[](size_t i) { return *apps_.at(i); }
    size_t size() const { return apps_.size(); }
    const std::string& root() const { return dir_.path(); }

    void Step(float dt = 0.02f);
    // Steps for `seconds` of clock time (rounded up to whole frames).
    void StepFor(float seconds, float dt = 0.02f);
    // Steps until `done` holds (checked before each frame), at most `maxFrames`; true if it held.
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 1000, float dt = 0.02f);

private:
    TempDir dir_;
    std::vector<std::unique_ptr<engine::App>> apps_;
};

}  // namespace testsupport
