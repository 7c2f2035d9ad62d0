#pragma once

namespace engine::gl {

// Vertex layout shared by the scene's programs: per vertex position (0), normal (1), uv (2); per
// instance the model matrix (3-6), colour (7) and parameters (8: receives shadows, unlit, outline
// width in pixels).
inline constexpr const char* kInstancedVertexHeader = R"(#version 450 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in mat4 aModel;
layout(location = 7) in vec4 aColor;
layout(location = 8) in vec4 aParams;
uniform mat4 uViewProjection;
)";

inline constexpr const char* kLitVertex = R"(
uniform mat4 uView;
uniform mat4 uLightViewProjection;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec4 vParams;
out vec4 vLightPosition;
out float vViewDepth;
void main() {
    vec4 world = aModel * vec4(aPosition, 1.0);
    vNormal = transpose(inverse(mat3(aModel))) * aNormal;
    vUv = aUv;
    vColor = aColor;
    vParams = aParams;
    vLightPosition = uLightViewProjection * world;
    vViewDepth = -(uView * world).z;
    gl_Position = uViewProjection * world;
}
)";

inline constexpr const char* kLitFragment = R"(#version 450 core
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vParams;
in vec4 vLightPosition;
in float vViewDepth;
uniform sampler2D uTexture;
uniform sampler2DShadow uShadowMap;
uniform vec3 uLightDirection;  // the way the light travels
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform int uShadowMode;       // 0 none, 1 hard, 2 soft
uniform float uShadowStrength;
uniform float uShadowTexel;
uniform int uFog;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
out vec4 fragColor;

float Shadowed() {
    vec3 p = vLightPosition.xyz / vLightPosition.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    p.z -= 0.002;
    if (uShadowMode == 1) return texture(uShadowMap, p);
    float sum = 0.0;
    for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; ++y) sum += texture(uShadowMap, p + vec3(x, y, 0) * uShadowTexel);
    return sum / 9.0;
}

void main() {
    vec4 base = texture(uTexture, vUv) * vColor;
    vec3 rgb = base.rgb;
    if (vParams.y < 0.5) {
        vec3 n = dot(vNormal, vNormal) > 0.0 ? normalize(vNormal) : -uLightDirection;
        float facing = max(dot(n, -uLightDirection), 0.0);
        float lit = 1.0;
        if (uShadowMode > 0 && vParams.x > 0.5 && facing > 0.0) lit = mix(1.0, Shadowed(), uShadowStrength);
        rgb = base.rgb * (uAmbient + uLightColor * facing * lit);
    }
    if (uFog == 1) {
        float f = clamp((vViewDepth - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.0001), 0.0, 1.0);
        rgb = mix(rgb, uFogColor, f);
    }
    fragColor = vec4(rgb, base.a);
}
)";

inline constexpr const char* kDepthVertex = R"(
void main() { gl_Position = uViewProjection * aModel * vec4(aPosition, 1.0); }
)";

inline constexpr const char* kFlatFragment = R"(#version 450 core
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// Pushes each vertex out on the screen, away from the object's centre, by the instance's outline width
// in pixels: the widened silhouette of a convex body (cubes, capsules, characters) stays closed, where
// pushing along face normals would split hard edges apart.
inline constexpr const char* kOutlineVertex = R"(
uniform vec2 uViewportSize;
out vec4 vColor;
void main() {
    vec4 clip = uViewProjection * aModel * vec4(aPosition, 1.0);
    vec4 centre = uViewProjection * aModel * vec4(0.0, 0.0, 0.0, 1.0);
    vec2 away = (clip.xy / clip.w - centre.xy / centre.w) * uViewportSize;
    vec2 direction = dot(away, away) > 0.0 ? normalize(away) : vec2(0.0);
    clip.xy += direction * aParams.z * 2.0 / uViewportSize * clip.w;
    vColor = aColor;
    gl_Position = clip;
}
)";

// A triangle over the whole viewport, from gl_VertexID alone.
inline constexpr const char* kFullScreenVertex = R"(#version 450 core
out vec2 vUv;
void main() {
    vec2 corner = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    vUv = corner;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Screen-space ambient occlusion from the depth buffer. Across a flat surface the depth key (1 /
// distance in perspective, -distance in orthographic) changes linearly on the screen, so the mean of
// two opposite neighbours equals the pixel's own; in a concave crease (a corner, the ground at a
// wall's foot) the neighbours bend towards the camera and the mean rises above it. Pairs that cross a
// silhouette are skipped. The output multiplies the colour already drawn.
inline constexpr const char* kAmbientOcclusionFragment = R"(#version 450 core
in vec2 vUv;
uniform sampler2D uDepth;
uniform vec2 uClip;  // near, far
uniform int uOrthographic;
uniform int uSamples;
uniform vec2 uTexel;
out vec4 fragColor;

float Linear(float depth) {
    float n = uClip.x, f = uClip.y;
    if (uOrthographic == 1) return n + depth * (f - n);
    float z = depth * 2.0 - 1.0;
    return 2.0 * n * f / (f + n - z * (f - n));
}

float Key(float distance) {
    return uOrthographic == 1 ? -distance : 1.0 / distance;
}

void main() {
    float raw = texture(uDepth, vUv).r;
    if (raw >= 1.0) { fragColor = vec4(1.0); return; }
    float centre = Linear(raw);
    float centreKey = Key(centre);
    float occluded = 0.0;
    int pairs = 0;
    for (int i = 0; i < uSamples; ++i) {
        float angle = 2.39996323 * float(i);
        float radius = 2.0 + 8.0 * float(i + 1) / float(uSamples);  // pixels
        vec2 offset = vec2(cos(angle), sin(angle)) * radius * uTexel;
        float a = Linear(texture(uDepth, vUv + offset).r);
        float b = Linear(texture(uDepth, vUv - offset).r);
        if (abs(a - centre) > 0.25 * centre || abs(b - centre) > 0.25 * centre) continue;
        float bend = ((Key(a) + Key(b)) * 0.5 - centreKey) / abs(centreKey);
        occluded += smoothstep(0.0005, 0.01, bend);
        ++pairs;
    }
    float light = pairs > 0 ? 1.0 - 0.6 * occluded / float(pairs) : 1.0;
    fragColor = vec4(vec3(light), 1.0);
}
)";

}  // namespace engine::gl
