#pragma once

#include <cstddef>

// The project's graphics quality levels, lowest first: each level's name, its render-pipeline asset
// and its ambient-occlusion pass (a render feature), in the same order.
namespace content {

inline constexpr std::size_t kQualityLevelCount = 3;
inline constexpr const char* kQualityLevelNames[kQualityLevelCount] = {"Performance", "Balanced",
                                                                       "High Fidelity"};
inline constexpr const char* kRenderPipelines[kQualityLevelCount] = {
    "PerformancePipeline", "BalancedPipeline", "HighFidelityPipeline"};
inline constexpr const char* kAmbientOcclusionFeatures[kQualityLevelCount] = {"SSAO Low", "SSAO Medium",
                                                                              "SSAO High"};

}  // namespace content
