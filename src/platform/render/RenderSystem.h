#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/WorldSystem.h"
#include "platform/render/Environment.h"
#include "platform/render/RenderFrame.h"
#include "platform/render/RenderOverlay.h"
#include "platform/render/RenderRegistry.h"
#include "platform/render/Window.h"

namespace eng {

class Camera;
class GlRenderer;
class World;

/// Counters of the last drawn (or, headless, gathered) frame.
struct RenderStats {
    /// GL draw calls of the frame (shadow pass, scene, sky, particles, post-processing).
    int drawCalls = 0;
    int shadowDrawCalls = 0;
    /// Triangles submitted in the scene pass (instances × mesh triangles, particles × 2).
    long long triangles = 0;
    /// Mesh renderers inside the view this frame.
    int objectsDrawn = 0;
    /// Mesh renderers culled as outside the view.
    int objectsCulled = 0;
    /// Instanced batches of the scene pass.
    int batches = 0;
    int particles = 0;
    int pointLights = 0;
    /// CPU time of gathering the frame from the scene (milliseconds).
    double gatherMilliseconds = 0.0;
    /// CPU time of gathering and submitting the frame (milliseconds, without the buffer swap). With a
    /// software GL driver this includes the driver's vertex work.
    double cpuMilliseconds = 0.0;
};

/// How the RenderSystem runs.
struct RenderSettings {
    /// No window and no GL: components keep working, nothing is drawn, screenshots fail.
    bool headless = true;
    WindowSettings window;
    /// Quality level at start (0 Low, 1 Medium, 2 High).
    int quality = 2;
    /// Where F12 screenshots go when the pictures folder cannot be used; empty: the user data folder.
    std::string fallbackScreenshotDir;
};

/// Draws the running scene from its main camera: a sun with a shadow map, sky, fog, instanced batches
/// of meshes (objects sharing geometry and material look share one draw call), transparent objects,
/// particles and optional post-processing; plus the window (resize, fullscreen with F11, screenshots
/// with F12). Reads window events from the InputSystem when there is one, else polls them itself.
class RenderSystem final : public WorldSystem {
public:
    explicit RenderSystem(RenderSettings settings = {});
    ~RenderSystem() override;

    /// Opens the window and the GL context (windowed mode); headless it only attaches to `world`.
    /// False with `error` set when the window or the context cannot be made (the system then stays
    /// headless).
    bool Init(World& world, std::string* error = nullptr);
    bool headless() const { return !m_gl; }
    /// GL_VERSION of the context, empty headless.
    std::string glVersion() const;

    int SystemOrder() const override { return 1000; }
    void BeginFrame(World& world) override;
    void Render(World& world) override;
    void SceneUnloading(World& world) override;
    void SceneLoaded(World& world) override;

    // ---- quality ----
    static constexpr int kQualityLevels = 3;
    /// 0 Low (no shadows, no post-processing, 35 % particles), 1 Medium (1024 px shadows, post without
    /// ambient occlusion, 70 % particles), 2 High (2048 px shadows, full post, all particles). Values
    /// outside 0..2 are clamped and logged.
    void SetQualityLevel(int level);
    int GetQualityLevel() const { return m_quality; }
    static const char* QualityName(int level);
    /// Share of each particle system's emission kept at this quality (0..1].
    float particleBudget() const;

    /// Solid edges and per-material surface detail in the lit shader (on; benchmarks turn it off to
    /// compare its cost).
    bool surfaceDetail = true;

    // ---- environment ----
    /// Sky, ambient, fog and the fallback sun used when the scene has no Environment component.
    EnvironmentSettings environment;

    // ---- window ----
    /// Drawable size in pixels (headless: the window settings' size).
    int width() const { return m_width; }
    int height() const { return m_height; }
    void SetFullscreen(bool on);
    bool fullscreen() const;
    void SetVsync(bool on);

    // ---- screenshots ----
    /// Draws the current scene and writes the framebuffer as a PNG to `path`; false (logged) headless
    /// or when the file cannot be written.
    bool SaveScreenshot(const std::string& path);
    /// Writes a screenshot named by date and time into the pictures folder ($XDG_PICTURES_DIR, else
    /// ~/Pictures, else the fallback folder); returns its path, empty on failure.
    std::string TakeScreenshot();
    /// The folder TakeScreenshot writes into.
    std::string ScreenshotFolder() const;

    // ---- overlay ----
    /// Installs the overlay drawn after the scene in every frame and screenshot (null removes it). The
    /// system owns it and destroys it before the GL context goes.
    void SetOverlay(std::unique_ptr<RenderOverlay> overlay) { m_overlay = std::move(overlay); }
    RenderOverlay* overlay() const { return m_overlay.get(); }

    // ---- statistics ----
    const RenderStats& stats() const { return m_stats; }
    /// Gathers the frame without drawing (headless too) and returns its statistics; for tests and tools.
    RenderStats GatherOnly(World& world);
    /// The last gathered frame.
    const RenderFrame& lastFrame() const { return m_frame; }

private:
    struct BatchKey {
        std::uint64_t mesh;
        std::uint8_t pattern;
        bool transparent;
        bool castShadows;
        bool operator==(const BatchKey&) const = default;
    };
    struct BatchKeyHash {
        std::size_t operator()(const BatchKey& k) const {
            return std::hash<std::uint64_t>()(k.mesh * 31 + k.pattern * 7 + (k.transparent ? 2 : 0) + (k.castShadows ? 1 : 0));
        }
    };

    void Attach(World& world);
    void Gather(World& world);
    void PumpWindowEvents(World& world);
    void ApplyResize(int w, int h);
    void DrawFrame();
    int ShadowMapSize() const;

    RenderSettings m_settings;
    int m_quality = 2;
    World* m_world = nullptr;
    RenderRegistry m_registry;
    bool m_attached = false;
    std::unique_ptr<Window> m_window;
    std::unique_ptr<GlRenderer> m_gl;
    std::unique_ptr<RenderOverlay> m_overlay;  // after m_gl: destroyed first
    int m_width = 1280;
    int m_height = 720;
    RenderStats m_stats;
    RenderFrame m_frame;
    std::unordered_map<BatchKey, std::unique_ptr<DrawBatch>, BatchKeyHash> m_batches;
    bool m_screenshotKey = false;
    bool m_fullscreenKey = false;
};

}  // namespace eng
