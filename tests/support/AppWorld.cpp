/*
 * Owns a group of Apps and advances them in lockstep, with the longer stepping calls built on the
 * single-frame Step.
 */
#include "tests/support/AppWorld.h"

#include <cmath>

namespace testsupport {

AppWorld::~AppWorld() {
    // Newest first: clients go before the host they may still talk to.
    while (!apps_.empty()) apps_.pop_back();
}

engine::App& AppWorld::Add(const std::string& name) {
    apps_.push_back(
        std::make_unique<engine::App>(engine::AppOptions{.name = name, .dataDir = dir_.path() + "/" + name}));
    return *apps_.back();
}

void AppWorld::Step(float dt) {
    for (auto& app : apps_) app->Step(dt);
}

void AppWorld::StepFor(float seconds, float dt) {
    // The small subtraction absorbs float error, so a quotient of 5.00001 stays five frames, while
    // 2.5 still rounds up to three.
    int frames = int(std::ceil(seconds / dt - 1e-4f));
    for (int i = 0; i < frames; ++i) Step(dt);
}

bool AppWorld::StepUntil(const std::function<bool()>& done, int maxFrames, float dt) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        Step(dt);
    }
    return done();
}

}  // namespace testsupport
