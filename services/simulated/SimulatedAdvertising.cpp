/*
 * Plays the part of an advertising network in memory. A call checks or updates the shared State,
 * then hands the rest of its work to Later, which runs it from a coroutine on the App's clock and
 * reports through the caller's listener. The calls build on one another: a load succeeds only if
 * initialisation is done by the time it finishes, and a show needs a finished load. HideBanner is
 * the exception in timing, as it reports before it returns.
 */
#include "services/simulated/SimulatedAdvertising.h"

#include "engine/App.h"
#include "engine/Coroutine.h"
#include "engine/Task.h"
#include "services/CallbackOwner.h"

namespace services {

// Held by a shared_ptr so that queued callbacks can watch it through a weak_ptr.
struct SimulatedAdvertising::State {
    bool initialized = false;
    bool initializing = false;
    std::string gameId;
    std::set<std::string> loaded;
    bool showing = false;
    bool bannerLoaded = false;
    bool bannerShowing = false;
    BannerPosition bannerPosition = BannerPosition::BottomCenter;
    BannerShowListener bannerListener;
    CallbackOwner bannerOwner;
};

namespace {

// Takes `fn` by value, so the coroutine keeps its own copy across the wait. Zero or negative
// seconds still wait one frame, so `fn` never runs inside the call that queued it.
engine::Task<void> AfterRealtime(float seconds, std::function<void()> fn) {
    if (seconds > 0)
        co_await engine::WaitForSecondsRealtime(seconds);
    else
        co_await engine::NextFrame();
    fn();
}

}  // namespace

SimulatedAdvertising::SimulatedAdvertising(engine::App& app, SimulatedAdvertisingOptions options)
    : app_(app), options_(std::move(options)), state_(std::make_shared<State>()) {}

bool SimulatedAdvertising::IsInitialized() const {
    return state_->initialized;
}

bool SimulatedAdvertising::IsBannerShowing() const {
    return state_->bannerShowing;
}

BannerPosition SimulatedAdvertising::bannerPosition() const {
    return state_->bannerPosition;
}

const std::string& SimulatedAdvertising::gameId() const {
    return state_->gameId;
}

void SimulatedAdvertising::Later(std::function<void(State&)> fn, bool immediate) {
    engine::App::Scope scope(app_);
    // A queued callback does not keep State alive: once the object is gone, lock() fails and `fn`
    // is dropped. While `fn` runs, the locked pointer holds State, even if a listener destroys the
    // object.
    std::weak_ptr<State> weak = state_;
    AfterRealtime(immediate ? 0.f : options_.delaySeconds, [weak, fn = std::move(fn)] {
        if (auto state = weak.lock()) fn(*state);
    });
}

void SimulatedAdvertising::Initialize(const std::string& gameId, bool, AdInitializationListener listener,
                                      const engine::Object* owner) {
    // A repeated call is ignored without a callback to its listener, and the first game id stays.
    if (state_->initialized || state_->initializing) return;
    if (gameId.empty()) {
        // Neither flag is set here, so a later call with a proper id can still initialise.
        Later(
            [owner = CallbackOwner(owner), listener](State&) {
                if (owner.Alive() && listener.onFailed)
                    listener.onFailed(AdInitializationError::InvalidArgument, "No game id.");
            },
            true);
        return;
    }
    state_->initializing = true;
    state_->gameId = gameId;
    Later([owner = CallbackOwner(owner), listener](State& state) {
        // The flags change before the listener runs, so onComplete sees IsInitialized() as true,
        // and they change even if the owner is gone.
        state.initializing = false;
        state.initialized = true;
        if (owner.Alive() && listener.onComplete) listener.onComplete();
    });
}

void SimulatedAdvertising::SetBannerPosition(BannerPosition position) {
    state_->bannerPosition = position;
}

void SimulatedAdvertising::LoadBanner(const std::string& placementId, BannerLoadListener listener,
                                      const engine::Object* owner) {
    // Filling is decided now, but initialisation is checked when the load ends. With a 0.5 s
    // delay, a load asked for 0.1 s after Initialize ends at 0.6 s and finds the network ready.
    bool unfilled = options_.unfilledPlacements.count(placementId) != 0;
    Later([owner = CallbackOwner(owner), listener, unfilled](State& state) {
        if (!state.initialized || unfilled) {
            if (owner.Alive() && listener.onError)
                listener.onError(unfilled ? "No banner to show." : "Advertising is not initialised.");
            return;
        }
        // One flag serves every banner id, so ShowBanner can ignore its placement.
        state.bannerLoaded = true;
        if (owner.Alive() && listener.onLoaded) listener.onLoaded();
    });
}

void SimulatedAdvertising::ShowBanner(const std::string&, BannerShowListener listener,
                                      const engine::Object* owner) {
    // Nothing is remembered from a call that is turned away: its listener is dropped and the
    // banner does not appear once loaded.
    if (!state_->bannerLoaded || state_->bannerShowing) return;
    state_->bannerShowing = true;
    state_->bannerListener = std::move(listener);
    state_->bannerOwner = CallbackOwner(owner);
    Later(
        [](State& state) {
            // The banner may have been hidden since the call; if it still is, onShow is left out.
            if (state.bannerShowing && state.bannerOwner.Alive() && state.bannerListener.onShow)
                state.bannerListener.onShow();
        },
        true);
}

void SimulatedAdvertising::HideBanner(bool destroy) {
    // Done before the early return, so destroying also unloads a banner that is not showing.
    // Without `destroy` the load stays and ShowBanner can be called again.
    if (destroy) state_->bannerLoaded = false;
    if (!state_->bannerShowing) return;
    state_->bannerShowing = false;
    if (state_->bannerOwner.Alive() && state_->bannerListener.onHide) state_->bannerListener.onHide();
}

void SimulatedAdvertising::Load(const std::string& placementId, AdLoadListener listener,
                                const engine::Object* owner) {
    bool unfilled = options_.unfilledPlacements.count(placementId) != 0;
    Later([owner = CallbackOwner(owner), listener, placementId, unfilled](State& state) {
        if (!state.initialized || unfilled) {
            if (owner.Alive() && listener.onFailed)
                listener.onFailed(placementId, unfilled ? AdLoadError::NoFill : AdLoadError::NotInitialized,
                                  unfilled ? "No advertisement to show." : "Advertising is not initialised.");
            return;
        }
        // A set, so loading the same placement twice still gives one show.
        state.loaded.insert(placementId);
        if (owner.Alive() && listener.onLoaded) listener.onLoaded(placementId);
    });
}

void SimulatedAdvertising::Show(const std::string& placementId, AdShowListener listener,
                                const engine::Object* owner) {
    CallbackOwner guard(owner);
    // Captures by reference because it is used only before Show returns; the queued lambda inside
    // takes copies.
    auto fail = [&](AdShowError error, const char* message) {
        Later(
            [guard, listener, placementId, error, message](State&) {
                if (guard.Alive() && listener.onFailed) listener.onFailed(placementId, error, message);
            },
            true);
    };
    if (!state_->initialized) return fail(AdShowError::NotInitialized, "Advertising is not initialised.");
    if (state_->showing) return fail(AdShowError::AlreadyShowing, "Another advertisement is showing.");
    // Erasing both tests for the load and consumes it. It comes after the other checks, so a call
    // refused because another advertisement is showing keeps its load.
    if (state_->loaded.erase(placementId) == 0)
        return fail(AdShowError::NotReady, "The placement is not loaded.");

    // Set at once, so a second Show in the same frame is refused.
    state_->showing = true;
    Later(
        [guard, listener, placementId](State&) {
            if (guard.Alive() && listener.onStart) listener.onStart(placementId);
        },
        true);
    Later([guard, listener, placementId, completion = options_.completion](State& state) {
        // Cleared before the listener runs, so onComplete can start the next show, and cleared
        // even without a living owner, or later shows would all be refused.
        state.showing = false;
        if (guard.Alive() && listener.onComplete) listener.onComplete(placementId, completion);
    });
}

}  // namespace services
