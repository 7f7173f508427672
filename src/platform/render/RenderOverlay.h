#pragma once

namespace eng {

/// Something drawn over the finished 3D view with the GL context current (the interface). The
/// framebuffer is the screen, depth test and culling are off.
class RenderOverlay {
public:
    virtual ~RenderOverlay() = default;
    /// Draws into a `width`×`height` pixel screen.
    virtual void Draw(int width, int height) = 0;
};

}  // namespace eng
