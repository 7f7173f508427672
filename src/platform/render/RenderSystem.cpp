/*
 * Turns the registered components of a scene into one RenderFrame per frame and hands it to the GL
 * renderer. BeginFrame handles window events and sizes; Render then gathers, draws, takes a
 * requested screenshot and swaps, in that order. Gather fills m_frame and m_stats from the
 * registry lists, the quality row and the camera, and the frame's batch pointers refer into
 * m_batches, so they hold only until the next Gather. Without a GL context Render stops early,
 * while GatherOnly still builds the frame.
 */
#include "platform/render/RenderSystem.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <spdlog/spdlog.h>

#include "platform/app/AppServices.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/prefs/DataDir.h"
#include "platform/render/Camera.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/Light.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/PostProcess.h"
#include "platform/render/Screenshot.h"

namespace eng {

namespace {
// One row of limits per quality level. `particles` is the emission share given out by
// particleBudget(), while `maxParticles` caps how many particles a frame may hold over all systems
// together.
struct QualityLevel {
    const char* name;
    int shadowMapSize;  // 0: no shadows
    float shadowDistance;
    bool post;
    bool ambientOcclusion;
    float particles;
    int maxParticles;
};
// Indexed directly by m_quality, which the constructor and SetQualityLevel keep within 0..2. A new
// level needs a row here and a larger kQualityLevels.
constexpr std::array<QualityLevel, RenderSystem::kQualityLevels> kLevels{{
    {"Low", 0, 0.0f, false, false, 0.35f, 2000},
    {"Medium", 1024, 45.0f, true, false, 0.7f, 5000},
    {"High", 2048, 70.0f, true, true, 1.0f, 12000},
}};

// Stands in for renderers without a shared material. It is built on the first call and lives until
// the program ends, so callers may hold the reference.
const Material& DefaultMaterial() {
    static const Material m = [] {
        Material d;
        d.name = "Default";
        d.color = {0.7f, 0.7f, 0.7f, 1.0f};
        return d;
    }();
    return m;
}

// Planes of the view volume from a GL view-projection matrix (normals point inwards).
std::array<Vec4, 6> FrustumPlanes(const Mat4& m) {
    // GLM stores columns, so transposing makes t[i] row i of the matrix. A point is inside when -w
    // <= x <= w in clip space, which gives row3 + row0 and row3 - row0 as the left and right
    // planes; y and z work alike.
    const Mat4 t = glm::transpose(m);
    std::array<Vec4, 6> p{t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
    // Dividing the whole vector, offset included, by the normal's length makes the plane equation
    // yield a distance in world units. SphereVisible compares that with a radius, so unscaled
    // planes would cull wrongly.
    for (Vec4& v : p) v /= glm::length(Vec3(v));
    return p;
}

// True unless the sphere lies wholly behind one plane. The test errs towards visible: a sphere
// beyond a corner of the volume can pass although no part of it is inside.
bool SphereVisible(const std::array<Vec4, 6>& planes, Vec3 c, float r) {
    for (const Vec4& p : planes)
        if (glm::dot(Vec3(p), c) + p.w < -r) return false;
    return true;
}

// GL view matrix of a pose whose forward is +z (mirrors z like the camera's).
Mat4 ViewOfPose(Vec3 position, Quat rotation) {
    const Mat4 toWorld = glm::translate(Mat4(1.0f), position) * glm::mat4_cast(rotation);
    // GL looks along -z, so the inverse pose is followed by a flip of z. A point 5 units ahead, at
    // z = +5 in the pose's space, ends at z = -5 in view space.
    return glm::scale(Mat4(1.0f), Vec3(1, 1, -1)) * glm::inverse(toWorld);
}

// Replaces NaN and infinity before a value is clamped or sent on; std::clamp alone would let NaN
// through.
float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }
}  // namespace

// Reads m_settings rather than the parameter, which has been moved from. Sizes are raised to at
// least 1 so that the aspect ratio never divides by zero, even headless.
RenderSystem::RenderSystem(RenderSettings settings) : m_settings(std::move(settings)) {
    m_quality = std::clamp(m_settings.quality, 0, kQualityLevels - 1);
    m_width = std::max(m_settings.window.width, 1);
    m_height = std::max(m_settings.window.height, 1);
}

// The service is withdrawn first so that components disabled later find no registry instead of a
// dangling one. This touches m_world, so the world must outlive the system. The overlay goes
// before the renderer because it may own GL objects.
RenderSystem::~RenderSystem() {
    if (m_world) m_world->SetService<RenderRegistry>(nullptr);
    m_batches.clear();
    m_overlay.reset();
    m_gl.reset();  // needs the context, which the window owns
    m_window.reset();
}

bool RenderSystem::Init(World& world, std::string* error) {
    // Attaching comes before the window is tried, so the registry is in place even when opening it
    // fails. A second call with a live renderer only attaches again.
    Attach(world);
    if (m_settings.headless || m_gl) return true;
    std::string err;
    m_window = Window::Create(m_settings.window, err);
    if (m_window) {
        m_gl = std::make_unique<GlRenderer>();
        if (!m_gl->Init(err)) {
            // A window without a working renderer is dropped too, which leaves the same state as a
            // headless start.
            m_gl.reset();
            m_window.reset();
        }
    }
    if (!m_gl) {
        spdlog::warn("render: running headless: {}", err);
        if (error) *error = err;
        return false;
    }
    ApplyResize(m_window->drawableWidth(), m_window->drawableHeight());
    return true;
}

std::string RenderSystem::glVersion() const { return m_window ? m_window->glVersion() : std::string(); }

void RenderSystem::Attach(World& world) {
    // Makes the call cheap enough for every frame; only a first or different world publishes the
    // registry and rescans the scene.
    if (m_attached && m_world == &world) return;
    m_world = &world;
    m_attached = true;
    world.SetService<RenderRegistry>(&m_registry);
    SceneLoaded(world);
}

// Nothing to do here: SceneLoaded empties the lists and builds them again.
void RenderSystem::SceneUnloading(World&) {}

void RenderSystem::SceneLoaded(World& world) {
    // Components that became active before the registry existed (or while scenes changed) are
    // picked up here; afterwards their OnEnable/OnDisable keep the lists current.
    m_registry.Clear();
    // Clear leaves old m_slot values in the components. Add copes with this: it skips an item only
    // if the list really holds it at that slot, and otherwise appends it and writes a new slot.
    Scene& s = world.scene();
    for (MeshRenderer* c : s.FindObjectsOfType<MeshRenderer>())
        if (c->isActiveAndEnabled()) RenderRegistry::Add(m_registry.renderers, c, c->m_slot);
    for (Light* c : s.FindObjectsOfType<Light>())
        if (c->isActiveAndEnabled()) RenderRegistry::Add(m_registry.lights, c, c->m_slot);
    for (ParticleSystem* c : s.FindObjectsOfType<ParticleSystem>())
        if (c->isActiveAndEnabled()) RenderRegistry::Add(m_registry.particleSystems, c, c->m_slot);
    for (Camera* c : s.FindObjectsOfType<Camera>())
        if (c->isActiveAndEnabled()) RenderRegistry::Add(m_registry.cameras, c, c->m_slot);
    for (PostProcess* c : s.FindObjectsOfType<PostProcess>())
        if (c->isActiveAndEnabled()) RenderRegistry::Add(m_registry.postProcesses, c, c->m_slot);
    for (Environment* c : s.FindObjectsOfType<Environment>())
        if (c->isActiveAndEnabled()) RenderRegistry::Add(m_registry.environments, c, c->m_slot);
}

// ---- quality ----

void RenderSystem::SetQualityLevel(int level) {
    if (level < 0 || level >= kQualityLevels) {
        spdlog::warn("render: quality level {} is outside 0..{}; clamped", level, kQualityLevels - 1);
        level = std::clamp(level, 0, kQualityLevels - 1);
    }
    // Takes effect at the next Gather, which looks up its limits by this index.
    m_quality = level;
}

const char* RenderSystem::QualityName(int level) {
    return level >= 0 && level < kQualityLevels ? kLevels[static_cast<std::size_t>(level)].name : "";
}

float RenderSystem::particleBudget() const { return kLevels[static_cast<std::size_t>(m_quality)].particles; }

int RenderSystem::ShadowMapSize() const { return kLevels[static_cast<std::size_t>(m_quality)].shadowMapSize; }

// ---- window ----

void RenderSystem::ApplyResize(int w, int h) {
    // An empty size is ignored and the last usable one kept, so m_width and m_height stay at least
    // 1.
    if (w <= 0 || h <= 0) return;
    m_width = w;
    m_height = h;
    if (m_world)
        if (auto* input = m_world->GetSystem<InputSystem>()) input->SetScreenSize(w, h);
}

void RenderSystem::SetFullscreen(bool on) {
    if (!m_window) return;
    // The drawable size is read again only after a successful switch, since changing mode can
    // change it.
    if (m_window->SetFullscreen(on)) ApplyResize(m_window->drawableWidth(), m_window->drawableHeight());
}

bool RenderSystem::fullscreen() const { return m_window && m_window->fullscreen(); }

void RenderSystem::SetVsync(bool on) {
    if (m_window) m_window->SetVsync(on);
}

void RenderSystem::PumpWindowEvents(World& world) {
    if (!m_window) return;
    InputSystem* input = world.GetSystem<InputSystem>();
    WindowPump p;
    // Events can be taken from the queue only once. If the input system has already polled this
    // frame, pumping again here would find them gone, so only the resize flag is taken over;
    // otherwise this system pumps and passes on a close request itself.
    if (input && input->polledPlatformThisFrame()) {
        // The input system read this frame's events; take the window's share from it.
        p.resized = input->windowEvents().resized;
    } else {
        p = m_window->PumpEvents();
        if (p.closeRequested) world.quitRequested = true;
    }
    if (p.resized) ApplyResize(m_window->drawableWidth(), m_window->drawableHeight());
    // Brings an input system into line whose size differs without a resize event, such as one
    // added after the last resize.
    if (input && (input->screenWidth() != m_width || input->screenHeight() != m_height))
        input->SetScreenSize(m_width, m_height);
    // Keys come from the input system when there is one (injected keys included).
    m_screenshotKey = p.screenshotKey || (input && input->GetKeyDown(Key::F12));
    // Both key flags are assigned anew each frame, so a press toggles fullscreen once in
    // BeginFrame and requests one screenshot in Render.
    m_fullscreenKey = p.fullscreenKey || (input && input->GetKeyDown(Key::F11));
}

void RenderSystem::BeginFrame(World& world) {
    Attach(world);
    PumpWindowEvents(world);
    if (m_fullscreenKey) SetFullscreen(!fullscreen());
}

// ---- gathering ----

void RenderSystem::Gather(World& world) {
    // Order matters below: the camera is needed to rank lights, place the shadow box and cull, and
    // the shadow box must exist before batches decide who casts. The frame object is reused, so
    // its lists are cleared before they are filled.
    const auto t0 = std::chrono::steady_clock::now();
    Attach(world);
    RenderFrame& f = m_frame;
    const QualityLevel& q = kLevels[static_cast<std::size_t>(m_quality)];
    RenderStats stats;
    f.width = m_width;
    f.height = m_height;

    // Environment.
    f.environment = environment;
    // The first enabled component replaces the system's own settings as a whole; nothing is
    // blended.
    for (Environment* e : m_registry.environments)
        if (e->isActiveAndEnabled()) {
            f.environment = static_cast<const EnvironmentSettings&>(*e);
            break;
        }

    // Camera: the active one of highest depth; among equals the tagged main camera, then the first.
    Camera* cam = nullptr;
    // A tagged object without an active camera is passed over and the search goes on. The tag only
    // settles ties: the depth loop below replaces this choice only with a strictly greater depth,
    // so a tagged camera at depth 0 loses to any at depth 1.
    for (GameObject* go : world.scene().FindGameObjectsWithTag("MainCamera"))
        if (Camera* c = go->GetComponent<Camera>(); c && c->isActiveAndEnabled()) {
            cam = c;
            break;
        }
    if (!cam)
        for (Camera* c : m_registry.cameras)
            if (c->isActiveAndEnabled() && (!cam || c->m_slot < cam->m_slot)) cam = c;
    // A camera of higher depth draws instead (a preview camera over the viewpoint's).
    for (Camera* c : m_registry.cameras)
        if (cam && c->isActiveAndEnabled() && c->depth > cam->depth) cam = c;
    f.hasCamera = cam != nullptr;
    const float aspect = static_cast<float>(m_width) / static_cast<float>(m_height);
    // With no camera these fields keep their former values, and hasCamera tells the users of the
    // frame not to rely on them.
    if (cam) {
        f.view = cam->ViewMatrix();
        f.projection = cam->ProjectionMatrix(aspect);
        f.viewProjection = f.projection * f.view;
        f.cameraPosition = cam->transform().position();
        f.cameraRight = cam->transform().right();
        f.cameraUp = cam->transform().up();
        // Unusable clip distances are replaced: near falls back to 0.1 and far to 1000 times near,
        // so 0.1 gives 100. These are the frame's separate copies; the projection comes from the
        // camera.
        f.nearPlane = std::isfinite(cam->nearClipPlane) && cam->nearClipPlane > 1e-4f ? cam->nearClipPlane : 0.1f;
        f.farPlane = std::isfinite(cam->farClipPlane) && cam->farClipPlane > f.nearPlane ? cam->farClipPlane : f.nearPlane * 1000.0f;
        f.drawSky = cam->drawSky;
        f.clearColor = cam->backgroundColor;
    }
    const Vec3 camForward = cam ? cam->transform().forward() : kForward;

    // Sun: the first active directional light, else the environment's.
    Vec3 travel = f.environment.sunDirection;
    Vec3 sunColor = f.environment.sunColor * f.environment.sunIntensity;
    bool sunShadows = true;
    f.pointLights.clear();
    bool haveSun = false;
    std::vector<std::pair<float, PointLightData>> points;
    for (Light* l : m_registry.lights) {
        if (!l->isActiveAndEnabled()) continue;
        if (l->type == LightType::Directional) {
            // Further directional lights are ignored, as the frame has room for one sun.
            if (haveSun) continue;
            haveSun = true;
            travel = l->transform().forward();
            sunColor = l->color * l->currentIntensity();
            sunShadows = l->shadows;
        } else {
            const float intensity = l->currentIntensity();
            const float range = Finite(l->range, 0.0f);
            if (intensity <= 0.0f || range <= 0.0f) continue;
            const Vec3 pos = l->transform().position();
            if (!IsFinite(pos)) continue;
            // Ranks by distance to the edge of the lit sphere, 0 when the camera is inside. A
            // light 12 m away with range 10 scores 2 and beats one 5 m away with range 1, which
            // scores 4.
            const float dist = std::max(glm::length(pos - f.cameraPosition) - range, 0.0f);
            points.push_back({dist, {pos, range, l->color * intensity}});
        }
    }
    std::sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // The eight lowest scores are kept and the rest dropped for this frame.
    for (std::size_t i = 0; i < points.size() && i < 8; ++i) f.pointLights.push_back(points[i].second);
    // Normalizing a zero or non-finite vector would spread NaN into the sun direction and the
    // shadow matrix, so such a sun shines straight down.
    if (!IsFinite(travel) || glm::length(travel) < 1e-6f) travel = Vec3(0, -1, 0);
    travel = glm::normalize(travel);
    f.towardsSun = -travel;
    f.sunColor = IsFinite(sunColor) ? sunColor : Vec3(1.0f);
    // A camera is required because the shadow box is placed from its pose.
    f.shadows = sunShadows && q.shadowMapSize > 0 && f.hasCamera;
    f.shadowMapSize = q.shadowMapSize;

    // Shadow volume: a box around the near part of the view, snapped to whole texels so edges keep still.
    Vec3 shadowCentre(0.0f);
    float shadowRadius = 0.0f;
    if (f.shadows) {
        // At High, 70 m gives a radius of 42 m and a centre 31.5 m ahead, so along the view the
        // box runs from 10.5 m behind the camera to 73.5 m in front.
        shadowRadius = q.shadowDistance * 0.6f;
        shadowCentre = f.cameraPosition + camForward * (q.shadowDistance * 0.45f);
        // A look rotation needs an up vector that is not parallel to the direction, so a nearly
        // vertical sun uses the forward axis instead.
        const Vec3 upHint = std::abs(travel.y) > 0.99f ? kForward : kUp;
        const Quat rot = LookRotation(travel, upHint);
        const float texel = 2.0f * shadowRadius / static_cast<float>(q.shadowMapSize);
        // In the light's own space x and y run along the shadow map, so rounding there moves the
        // box by whole texels, about 0.041 m at High (84 / 2048). Depth needs no rounding, as it
        // does not shift the texel grid.
        Vec3 local = glm::inverse(rot) * shadowCentre;
        local.x = std::floor(local.x / texel) * texel;
        local.y = std::floor(local.y / texel) * texel;
        shadowCentre = rot * local;
        // The light's eye sits three radii upstream, 126 m at High, to catch casters between the
        // sun and the box. The far plane lies 1.5 radii beyond the centre, at 189 m.
        const float back = shadowRadius * 3.0f;
        const Mat4 lightView = ViewOfPose(shadowCentre - travel * back, rot);
        const Mat4 lightProj = glm::ortho(-shadowRadius, shadowRadius, -shadowRadius, shadowRadius, 0.1f, back + shadowRadius * 1.5f);
        f.lightViewProjection = lightProj * lightView;
    }

    // Batches.
    for (auto& [key, b] : m_batches) b->instances.clear();
    const auto planes = FrustumPlanes(f.viewProjection);
    const Material& fallback = DefaultMaterial();
    for (MeshRenderer* r : m_registry.renderers) {
        if (!r->isActiveAndEnabled()) continue;
        MeshFilter* filter = r->m_filter.Get();
        // The cached filter is looked up again when it is gone or belongs to another object, which
        // saves a component search per renderer and frame.
        if (!filter || &filter->gameObject() != &r->gameObject()) {
            filter = r->gameObject().GetComponent<MeshFilter>();
            r->m_filter = filter;
        }
        if (!filter) continue;
        const MeshPtr& mesh = filter->mesh();
        if (!mesh || mesh->indices.empty()) continue;
        const Mat4 model = r->transform().localToWorldMatrix();
        // The longest matrix column is the largest axis scale, so the bounding sphere still
        // encloses an unevenly stretched mesh: radius 0.5 scaled by (1, 3, 1) becomes 1.5.
        const float maxScale = std::max({glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2]))});
        const Vec3 centre = Vec3(model * Vec4(mesh->boundsCenter(), 1.0f));
        // NaN fails every comparison, so such an object would pass the culling test and upset the
        // distance sort.
        if (!IsFinite(centre) || !std::isfinite(maxScale)) continue;
        const float radius = mesh->boundingRadius() * maxScale;
        const bool visible = f.hasCamera && SphereVisible(planes, centre, radius);
        const Material& m = r->sharedMaterial ? *r->sharedMaterial : fallback;
        const bool transparent = m.transparent;
        // Transparent objects never cast. Others cast when near the shadow box: at High within
        // 75.6 m of its centre, plus their own radius.
        const bool casts = r->castShadows && !transparent && f.shadows &&
                           glm::length(centre - shadowCentre) < shadowRadius * 1.8f + radius;
        if (!visible) {
            // Counted as culled even if it goes on to the shadow pass.
            ++stats.objectsCulled;
            if (!casts) continue;
        } else {
            ++stats.objectsDrawn;
        }
        // Objects out of view that still cast shadows into it go to a shadow-only batch (pattern key 255).
        BatchKey key{mesh->id(), visible ? static_cast<std::uint8_t>(m.pattern) : std::uint8_t{255}, transparent, casts};
        // Casting is part of the key, so one mesh can fill separate batches for casters and
        // non-casters. Colour, emission and smoothness are per instance and do not split a batch.
        // Entries found again keep their vector's capacity from the last frame.
        auto it = m_batches.find(key);
        if (it == m_batches.end()) it = m_batches.emplace(key, std::make_unique<DrawBatch>()).first;
        DrawBatch& b = *it->second;
        b.mesh = mesh;
        b.pattern = visible ? m.pattern : TexturePattern::None;
        b.transparent = transparent;
        b.castShadows = casts;
        b.shadowOnly = !visible;
        // The scale must be positive, since one tile covers 1 / patternScale metres.
        const float patternScale = std::isfinite(m.patternScale) && m.patternScale > 0.0f ? m.patternScale : 1.0f;
        b.instances.push_back({model, m.color,
                               Vec4(Finite(m.emission, 0.0f), Finite(m.smoothness, 0.2f), patternScale, r->receiveShadows ? 1.0f : 0.0f)});
    }
    f.opaque.clear();
    f.transparent.clear();
    std::vector<std::pair<float, const DrawBatch*>> transparentOrder;
    for (auto it = m_batches.begin(); it != m_batches.end();) {
        DrawBatch& b = *it->second;
        // Batches that got no instances this frame are removed, so keys no longer in use do not
        // pile up. erase returns the next iterator, hence the continue past the increment.
        if (b.instances.empty()) {
            it = m_batches.erase(it);
            continue;
        }
        if (b.shadowOnly) {
            // Shares the opaque list, where the shadowOnly flag marks it, and is left out of the
            // batch count.
            f.opaque.push_back(&b);
        } else if (b.transparent) {
            const Vec3 cp = f.cameraPosition;
            // Blending needs far objects first. Instances are sorted within the batch, then whole
            // batches by their farthest instance: one with objects at 30 m and 5 m is drawn
            // entirely before one at 20 m.
            std::sort(b.instances.begin(), b.instances.end(), [cp](const InstanceData& x, const InstanceData& y) {
                return glm::length(Vec3(x.model[3]) - cp) > glm::length(Vec3(y.model[3]) - cp);
            });
            transparentOrder.push_back({glm::length(Vec3(b.instances.front().model[3]) - cp), &b});
            ++stats.batches;
        } else {
            f.opaque.push_back(&b);
            ++stats.batches;
        }
        ++it;
    }
    std::sort(transparentOrder.begin(), transparentOrder.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [d, b] : transparentOrder) f.transparent.push_back(b);

    // Particles.
    f.alphaParticles.clear();
    f.additiveParticles.clear();
    // One budget serves all systems in registry order, and particles out of view do not use it up.
    // At Low, a first system with 1500 visible particles leaves 500 of the 2000 for the others.
    int budget = q.maxParticles;
    for (ParticleSystem* ps : m_registry.particleSystems) {
        if (!ps->isActiveAndEnabled()) continue;
        auto& out = ps->additive ? f.additiveParticles : f.alphaParticles;
        for (const Particle& p : ps->particles()) {
            if (budget <= 0) break;
            const float size = ps->SizeOf(p);
            if (f.hasCamera && !SphereVisible(planes, p.position, size)) continue;
            out.push_back({Vec4(p.position, size), ps->ColorOf(p), p.rotation});
            --budget;
        }
    }
    // Only alpha particles are sorted; additive ones sum to the same colour in any order.
    if (!f.alphaParticles.empty()) {
        // Far to near, so nearer smoke covers farther smoke.
        const Vec3 cp = f.cameraPosition;
        std::sort(f.alphaParticles.begin(), f.alphaParticles.end(), [cp](const ParticleInstance& a, const ParticleInstance& b) {
            return glm::length(Vec3(a.positionSize) - cp) > glm::length(Vec3(b.positionSize) - cp);
        });
    }
    stats.particles = static_cast<int>(f.alphaParticles.size() + f.additiveParticles.size());
    stats.pointLights = static_cast<int>(f.pointLights.size());

    f.surfaceDetail = surfaceDetail;
    // Post-processing.
    f.postProcess = false;
    // The first enabled component wins. Non-finite values take a neutral default before clamping,
    // so an exposure of NaN becomes 1 and one of 50 becomes 20. Medium forces ambient occlusion to
    // 0 whatever the component says.
    if (q.post)
        for (PostProcess* pp : m_registry.postProcesses)
            if (pp->isActiveAndEnabled()) {
                f.postProcess = true;
                f.exposure = std::clamp(Finite(pp->exposure, 1.0f), 0.05f, 20.0f);
                f.ambientOcclusion = q.ambientOcclusion ? std::clamp(Finite(pp->ambientOcclusion, 0.0f), 0.0f, 1.0f) : 0.0f;
                f.vignette = std::clamp(Finite(pp->vignette, 0.0f), 0.0f, 1.0f);
                f.saturation = std::clamp(Finite(pp->saturation, 1.0f), 0.0f, 3.0f);
                break;
            }

    stats.gatherMilliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    stats.cpuMilliseconds = stats.gatherMilliseconds;
    // Replacing the whole struct also resets the drawing counters to zero before the next draw.
    m_stats = stats;
}

RenderStats RenderSystem::GatherOnly(World& world) {
    Gather(world);
    return m_stats;
}

// Needs a live m_gl, which both callers check, and a Gather just before: the time is added to
// cpuMilliseconds, so drawing twice on one Gather would count both. The overlay comes last to lie
// on top.
void RenderSystem::DrawFrame() {
    const auto t0 = std::chrono::steady_clock::now();
    m_gl->Draw(m_frame, m_stats);
    if (m_overlay) m_overlay->Draw(m_width, m_height);
    m_stats.cpuMilliseconds += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void RenderSystem::Render(World& world) {
    Attach(world);
    if (!m_gl) return;
    Gather(world);
    DrawFrame();
    // Must come before the swap, after which the back buffer's contents are undefined. Taking the
    // shot gathers and draws again, so the stats then describe that second pass.
    if (m_screenshotKey) {
        m_screenshotKey = false;
        const std::string path = TakeScreenshot();
        if (!path.empty()) spdlog::info("render: screenshot written to {}", path);
    }
    m_window->Swap();
}

// ---- screenshots ----

std::string RenderSystem::ScreenshotFolder() const {
    std::string fallback = m_settings.fallbackScreenshotDir;
    // The configured folder takes precedence over the user data folder. If neither is known the
    // fallback stays empty, and TakeScreenshot gives up should the resulting folder be empty too.
    if (fallback.empty()) {
        const std::string data = DefaultDataDir(AppServices::kDefaultCompanyName, AppServices::kDefaultProductName);
        if (!data.empty()) fallback = data + "/screenshots";
    }
    return Screenshot::PicturesFolder(fallback);
}

std::string RenderSystem::TakeScreenshot() {
    const std::string folder = ScreenshotFolder();
    if (folder.empty()) {
        spdlog::warn("render: no folder for screenshots");
        return {};
    }
    const std::string path = folder + "/" + Screenshot::TimestampedName();
    return SaveScreenshot(path) ? path : std::string();
}

bool RenderSystem::SaveScreenshot(const std::string& path) {
    if (!m_gl) {
        spdlog::warn("render: screenshot '{}' refused: no window (headless)", path);
        return false;
    }
    if (path.empty()) {
        spdlog::warn("render: screenshot refused: empty path");
        return false;
    }
    // Draw the scene as it stands now into the back buffer and read it before any swap.
    if (m_world) {
        Gather(*m_world);
        DrawFrame();
    }
    std::vector<std::uint8_t> rgba;
    // Uses the same m_width and m_height the frame was drawn with, so the pixels cover the whole
    // picture.
    if (!m_gl->ReadPixels(m_width, m_height, rgba)) {
        spdlog::warn("render: screenshot '{}': reading the framebuffer failed", path);
        return false;
    }
    std::string error;
    if (!Screenshot::WritePng(path, m_width, m_height, rgba, error)) {
        spdlog::warn("render: screenshot: {}", error);
        return false;
    }
    return true;
}

}  // namespace eng
