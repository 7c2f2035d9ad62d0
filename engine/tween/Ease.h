#pragma once

namespace engine {

// Easing curves of tweens: how the eased progress follows the linear progress t (0..1). Every curve
// gives exactly 0 at t = 0 and 1 at t = 1; Back and Elastic overshoot in between.
enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InElastic,
    OutElastic,
};

// The curve a tween uses unless SetEase chooses another.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// The eased progress for linear progress t (clamped to 0..1).
float EvaluateEase(Ease ease, float t);

}  // namespace engine
