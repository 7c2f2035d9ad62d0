#include "tests/services/ServicesTestWorld.h"

namespace servicestest {

// The services' own tests need nothing outside this machine's files: the embedded back end only.
std::vector<BackendKind> BackendKinds() {
    return {EmbeddedKind()};
}

}  // namespace servicestest
