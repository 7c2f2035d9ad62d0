#pragma once

namespace engine {

// How the pointer is held: free, locked to the window centre (for looking around), or kept inside
// the window.
enum class CursorLockMode { None, Locked, Confined };

// The App's cursor state. Game code sets it; the window back end applies it each frame.
struct Cursor {
    bool visible = true;
    CursorLockMode lockState = CursorLockMode::None;
};

}  // namespace engine
