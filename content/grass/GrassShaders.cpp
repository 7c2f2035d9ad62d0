/*
 * Holds the GLSL programs that grow and draw grass on the GPU, and wraps them into engine assets.
 * The compute kernel turns visible source vertices into blade triangles, writes them to a shared
 * buffer and counts their vertices in the indirect draw arguments. The vertex program reads that
 * buffer by vertex number, and the fragment program tints the result. Kernel and vertex program
 * declare the same buffer and must change together: a 16 byte header, then 7 floats per vertex.
 * DefaultGrassSettings bundles everything for the callers.
 */
#include "content/grass/GrassShaders.h"

namespace content {

namespace {

// One invocation handles one visible-list entry; negative or out-of-range ids are skipped. A
// source vertex is 11 floats: position, normal, width and height, colour. Seeds use the source
// index, not the list slot, so blades keep their shape as visibility changes; the factor 8 matches
// the blade limit. A blade of n segments takes 2(n - 1) + 1 triangles: 5 segments give 9, so 8
// blades give at most 72. When the buffer is full, appended still grows but args[0] does not, so
// the draw reads stored triangles only. The kernel resets neither counter, so both must be zeroed
// before a dispatch.
constexpr const char* kKernel = R"(#version 450
layout(local_size_x = 64) in;

layout(std430) readonly buffer _SourceVertices { float src[]; };
layout(std430) buffer _DrawTriangles { uint appended; uint pad0, pad1, pad2; float tris[]; };
layout(std430) buffer _IndirectArgsBuffer { uint args[5]; };
layout(std430) readonly buffer _VisibleIDBuffer { int visibleIds[]; };

uniform int _NumSourceVertices;
uniform int _DrawCapacity;
uniform mat4 _LocalToWorld;
uniform vec4 _CameraPositionWS;
uniform float _Time, _WindSpeed, _WindStrength;
uniform float _GrassRandomHeightMin, _GrassRandomHeightMax;
uniform float _MinFadeDist, _MaxFadeDist;
uniform float _BladeRadius, _BladeForward, _BladeCurve, _BottomWidth;
uniform float _MinWidth, _MinHeight, _MaxWidth, _MaxHeight;
uniform int _MaxBladesPerVertex, _MaxSegmentsPerBlade;
uniform float _InteractorStrength;
uniform vec4 _PositionsMoving[32];
uniform float _InteractorsLength;

float hash(uint n) {
    n = (n << 13u) ^ n;
    n = n * (n * n * 15731u + 789221u) + 1376312589u;
    return float(n & 0x7fffffffu) / float(0x7fffffff);
}

vec3 gColor;

// Appends one triangle while the buffer has room; the draw reads 3 vertices per appended triangle.
bool Emit(vec3 a, float ha, vec3 b, float hb, vec3 c, float hc) {
    uint slot = atomicAdd(appended, 1u);
    if (slot >= uint(_DrawCapacity)) return false;
    uint base = slot * 21u;
    vec3 p[3] = vec3[3](a, b, c);
    float h[3] = float[3](ha, hb, hc);
    for (uint v = 0u; v < 3u; ++v) {
        uint o = base + v * 7u;
        tris[o] = p[v].x; tris[o + 1u] = p[v].y; tris[o + 2u] = p[v].z;
        tris[o + 3u] = h[v];
        tris[o + 4u] = gColor.r; tris[o + 5u] = gColor.g; tris[o + 6u] = gColor.b;
    }
    atomicAdd(args[0], 3u);
    return true;
}

void main() {
    uint id = gl_GlobalInvocationID.x;
    if (id >= uint(_NumSourceVertices)) return;
    int index = visibleIds[id];
    if (index < 0 || index >= _NumSourceVertices) return;
    int s = index * 11;
    vec3 pos = (_LocalToWorld * vec4(src[s], src[s + 1], src[s + 2], 1.0)).xyz;
    vec3 up = mat3(_LocalToWorld) * vec3(src[s + 3], src[s + 4], src[s + 5]);
    up = length(up) > 1e-5 ? normalize(up) : vec3(0.0, 1.0, 0.0);
    vec2 len = vec2(src[s + 6], src[s + 7]);
    gColor = vec3(src[s + 8], src[s + 9], src[s + 10]);

    float dist = distance(_CameraPositionWS.xyz, pos);
    if (dist > _MaxFadeDist) return;
    float fade = 1.0 - smoothstep(_MinFadeDist, _MaxFadeDist, dist);
    int blades = max(1, int(ceil(float(clamp(_MaxBladesPerVertex, 1, 8)) * fade)));
    int segments = clamp(_MaxSegmentsPerBlade, 1, 5);

    for (int b = 0; b < blades; ++b) {
        uint seed = uint(index) * 8u + uint(b);
        float r1 = hash(seed * 3u), r2 = hash(seed * 3u + 1u), r3 = hash(seed * 3u + 2u);
        float angle = r1 * 6.2831853;
        vec3 side = normalize(cross(up, vec3(cos(angle), 0.0, sin(angle))) + vec3(1e-6, 0.0, 0.0));
        vec3 forward = normalize(cross(side, up));
        vec3 root = pos + (b == 0 ? vec3(0.0) : (side * (r2 - 0.5) + forward * (r3 - 0.5)) * 2.0 * _BladeRadius);
        float width = clamp(len.x, _MinWidth, _MaxWidth) * _BottomWidth * 2.0 * fade;
        float height = clamp(len.y, _MinHeight, _MaxHeight) + mix(_GrassRandomHeightMin, _GrassRandomHeightMax, r2);

        // Interactors push the blade away from them horizontally and press it down.
        vec3 bend = vec3(0.0);
        int count = min(int(_InteractorsLength), 32);
        for (int i = 0; i < count; ++i) {
            vec4 it = _PositionsMoving[i];
            vec2 d = root.xz - it.xz;
            float dh = length(d);
            if (it.w > 0.0 && dh < it.w) {
                vec2 away = dh > 1e-4 ? d / dh : vec2(1.0, 0.0);
                bend += vec3(away.x, 0.0, away.y) * (1.0 - dh / it.w) * _InteractorStrength;
            }
        }
        float pushed = min(length(bend), 1.0);
        if (length(bend) > 1e-5) bend = normalize(bend) * pushed;
        vec3 wind = vec3(sin(_Time * _WindSpeed + root.x * 0.3), 0.0, cos(_Time * _WindSpeed * 0.7 + root.z * 0.3)) * _WindStrength;

        vec3 prevL = root - side * width * 0.5, prevR = root + side * width * 0.5;
        float prevT = 0.0;
        for (int k = 1; k <= segments; ++k) {
            float t = float(k) / float(segments);
            vec3 centre = root + up * height * t * (1.0 - 0.8 * pushed) +
                          forward * _BladeForward * height * pow(t, _BladeCurve) +
                          (bend * height + wind) * t * t;
            if (k == segments) {
                Emit(prevL, prevT, prevR, prevT, centre, 1.0);
                break;
            }
            float w = width * (1.0 - t) * 0.5;
            vec3 l = centre - side * w, r = centre + side * w;
            if (!Emit(prevL, prevT, prevR, prevT, r, t)) return;
            if (!Emit(prevL, prevT, r, t, l, t)) return;
            prevL = l; prevR = r; prevT = t;
        }
    }
}
)";

// No vertex attributes are used: vertex 22 reads from float 22 * 7 = 154, which is the second
// vertex of triangle 7 (7 * 21 + 7). Positions are already in world space, so only the
// view-projection matrix is applied.
constexpr const char* kVertex = R"(#version 450
layout(std430) readonly buffer _DrawTriangles { uint appended; uint pad0, pad1, pad2; float tris[]; };
uniform mat4 uViewProjection;
out float vHeight;
out vec3 vColor;
void main() {
    int o = gl_VertexID * 7;
    vec3 p = vec3(tris[o], tris[o + 1], tris[o + 2]);
    vHeight = tris[o + 3];
    vColor = vec3(tris[o + 4], tris[o + 5], tris[o + 6]);
    gl_Position = uViewProjection * vec4(p, 1.0);
}
)";

// The tint runs from _BottomTint at height 0 to _TopTint at height 1 and multiplies the blade's
// own colour. The blade colour has alpha 1, so the output alpha comes from the tints alone.
constexpr const char* kFragment = R"(#version 450
in float vHeight;
in vec3 vColor;
uniform vec4 _TopTint, _BottomTint;
out vec4 fragColor;
void main() {
    fragColor = vec4(vColor, 1.0) * mix(_BottomTint, _TopTint, vHeight);
}
)";

}  // namespace

// Each call makes a new shader object around the same constant source text.
std::shared_ptr<engine::ComputeShader> GrassComputeShader() {
    auto shader = std::make_shared<engine::ComputeShader>();
    shader->name = "Grass";
    // The buffer and uniform names inside this source are the interface to the code that
    // dispatches it, so renaming one there means renaming it in the binding code too.
    shader->source = kKernel;
    return shader;
}

// Pairs the two draw programs; the outputs vHeight and vColor of the first must match the inputs
// of the second by name and type.
std::shared_ptr<engine::ProceduralMaterial> GrassMaterial() {
    auto material = std::make_shared<engine::ProceduralMaterial>();
    material->name = "Grass";
    material->vertexSource = kVertex;
    material->fragmentSource = kFragment;
    // These strings must equal the uniform names in kFragment, or the tints would not reach the
    // program.
    material->colorProperties = {"_TopTint", "_BottomTint"};
    return material;
}

// Only the shader and the material are set; every other field keeps the default from
// SO_GrassSettings. Each call builds its own set, so changing one result's material leaves
// another's alone.
std::shared_ptr<SO_GrassSettings> DefaultGrassSettings() {
    auto settings = std::make_shared<SO_GrassSettings>();
    settings->shaderToUse = GrassComputeShader();
    settings->materialToUse = GrassMaterial();
    return settings;
}

}  // namespace content
