#pragma once

#include <string>

namespace engine {

// The App's clipboard. A desktop back end mirrors systemCopyBuffer to and from the system clipboard;
// without one the text stays inside the App (tests read it).
struct Clipboard {
    std::string systemCopyBuffer;
};

}  // namespace engine
