#include "engine/Coroutine.h"

#include <exception>
#include <string>

#include "engine/App.h"
#include "engine/log/Log.h"

namespace engine {

void Coroutine::promise_type::unhandled_exception() {
    // An exception ends the coroutine; like an exception in Update, it is reported, not propagated.
    std::string what = "unknown exception";
    try {
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    if (App* app = App::CurrentOrNull()) app->log().Error("Exception in coroutine: " + what);
}

}  // namespace engine
