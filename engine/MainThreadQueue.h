#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace engine {

// Work posted from any thread to run on an App's main thread (drained at the start of each frame).
// Once closed (the App is going away) posted work is dropped.
class MainThreadQueue {
public:
    void Post(std::function<void()> fn);
    // Runs everything posted so far, including work posted by the work it runs.
    void Drain();
    void Close();
    bool Empty() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> pending_;
    bool closed_ = false;
};

}  // namespace engine
