#pragma once

#include <string>

namespace engine::gl {

// Compiles and links a vertex + fragment shader pair. 0 when either fails, with the driver's message
// in `error`.
unsigned CompileProgram(const char* vertexSource, const char* fragmentSource, std::string& error);

}  // namespace engine::gl
