#pragma once

namespace eng {

/// The clock of a World. All values in seconds. Game code reads it; the frame driver writes it.
struct Time {
    /// Real time since the world started (unscaled, unclamped).
    double realtimeSinceStartup = 0.0;
    /// This frame's real step, clamped to maximumDeltaTime.
    float unscaledDeltaTime = 0.0f;
    /// Multiplier from real to game time; 0 stops physics and game time, not frames.
    float timeScale = 1.0f;
    /// This frame's game step (unscaledDeltaTime × timeScale); during fixed updates it reads fixedDeltaTime.
    float deltaTime = 0.0f;
    /// Game time since the world started.
    double time = 0.0;
    /// Game time covered by one fixed (physics) step.
    float fixedDeltaTime = 0.02f;
    /// Game time at the start of the current or last fixed step.
    double fixedTime = 0.0;
    /// Upper bound of a frame's real step.
    float maximumDeltaTime = 1.0f / 3.0f;
    /// Frames completed since the world started.
    long long frameCount = 0;
    /// True while fixed updates and physics run.
    bool inFixedStep = false;
};

}  // namespace eng
