#pragma once

#include <memory>

#include "game/grass/SO_GrassSettings.h"

namespace content {

// The grass kernel "Main" and the draw programs that read its triangles. Each triangle in
// "_DrawTriangles" is 21 floats (84 bytes): three vertices of world position (3), height along the
// blade (1, 0 at the root, 1 at the tip) and colour (3).
std::shared_ptr<engine::ComputeShader> GrassComputeShader();
std::shared_ptr<engine::ProceduralMaterial> GrassMaterial();

// The settings asset with the shaders above and the default values.
std::shared_ptr<SO_GrassSettings> DefaultGrassSettings();

}  // namespace content
