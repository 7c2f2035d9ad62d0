#pragma once

#include "game/app/Utils.h"

namespace engine {
class App;
}

namespace content {

// Registers every content module of content/ContentModules.inc with an App, then checks that every
// scene extension has its scene (a std::logic_error naming the faults otherwise).
void RegisterContent(engine::App& app);

// Each module registers its own scenes, scene extensions and templates.
#define CONTENT_MODULE(registerFunction) void registerFunction(engine::App& app);
#include "content/ContentModules.inc"
#undef CONTENT_MODULE

// The scene the client opens with.
inline constexpr const char* kFirstScene = Utils::SIGNIN_SCENE;

}  // namespace content
