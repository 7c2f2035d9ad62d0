#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/Object.h"

namespace services {

enum class BannerPosition { TopLeft, TopCenter, TopRight, BottomLeft, BottomCenter, BottomRight, Center };
enum class AdInitializationError { InternalError, InvalidArgument, NotSupported };
enum class AdLoadError { NotInitialized, NoFill, InvalidPlacement, NotSupported, InternalError };
enum class AdShowError {
    NotInitialized,
    NotReady,
    AlreadyShowing,
    InvalidPlacement,
    NotSupported,
    InternalError
};
enum class AdShowCompletionState { Completed, Skipped, Unknown };

// Enumerator names, as failure lines write them.
std::string_view AdInitializationErrorName(AdInitializationError error);
std::string_view AdLoadErrorName(AdLoadError error);
std::string_view AdShowErrorName(AdShowError error);
std::string_view AdShowCompletionStateName(AdShowCompletionState state);

// Callbacks of the advertising network; empty members are skipped. Every callback runs on the
// main thread, and never after the owner given with the call has been destroyed.
struct AdInitializationListener {
    std::function<void()> onComplete;
    std::function<void(AdInitializationError, const std::string& message)> onFailed;
};
struct AdLoadListener {
    std::function<void(const std::string& placementId)> onLoaded;
    std::function<void(const std::string& placementId, AdLoadError, const std::string& message)> onFailed;
};
struct AdShowListener {
    std::function<void(const std::string& placementId)> onStart;
    std::function<void(const std::string& placementId)> onClick;
    std::function<void(const std::string& placementId, AdShowError, const std::string& message)> onFailed;
    std::function<void(const std::string& placementId, AdShowCompletionState)> onComplete;
};
struct BannerLoadListener {
    std::function<void()> onLoaded;
    std::function<void(const std::string& message)> onError;
};
struct BannerShowListener {
    std::function<void()> onClick;
    std::function<void()> onShow;
    std::function<void()> onHide;
};

// The advertising network. Main thread only. On the desktop build it is not supported: IsSupported
// is false and every request fails with NotSupported.
class Advertising {
public:
    virtual ~Advertising() = default;

    virtual bool IsSupported() const = 0;
    virtual bool IsInitialized() const = 0;
    virtual void Initialize(const std::string& gameId, bool testMode, AdInitializationListener listener,
                            const engine::Object* owner = nullptr) = 0;

    virtual void SetBannerPosition(BannerPosition position) = 0;
    virtual void LoadBanner(const std::string& placementId, BannerLoadListener listener,
                            const engine::Object* owner = nullptr) = 0;
    virtual void ShowBanner(const std::string& placementId, BannerShowListener listener,
                            const engine::Object* owner = nullptr) = 0;
    // Hides the banner; with `destroy` it must be loaded again before it shows.
    virtual void HideBanner(bool destroy = false) = 0;

    virtual void Load(const std::string& placementId, AdLoadListener listener,
                      const engine::Object* owner = nullptr) = 0;
    virtual void Show(const std::string& placementId, AdShowListener listener,
                      const engine::Object* owner = nullptr) = 0;
};

}  // namespace services
