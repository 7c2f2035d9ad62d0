#include "content/Content.h"

namespace content {

void RegisterMatchContent(engine::App&) {}

}  // namespace content
