#include "explosives/Lrocket.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "settings/scenesettings.h"

namespace {

constexpr float kMenuInitialSpeed = 0.25f;
constexpr float kOnceShotLife = 5.0f;

}  // namespace

float Lrocket::KeptGameSpeed() {
    // The pause menu's class-wide kept speed, read by its registered name so this module does not
    // link the menus (which hold the launcher's object and build on this one).
    const eng::TypeInfo* menu = eng::TypeRegistry::Instance().Find("PauseMenu");
    const eng::FieldInfo* gams = menu ? menu->FindStaticField("gams") : nullptr;
    if (!gams) return kMenuInitialSpeed;
    const eng::Json v = gams->save(nullptr);
    return v.is_number() ? v.get<float>() : kMenuInitialSpeed;
}

void Lrocket::Start() {
    eng::Scene& s = scene();
    if (const scenesettings* ss = scenesettings::SS.Get()) {
        if (!ss->Smoke && smok) s.Destroy(smok.Get());
        if (!ss->Light && light) s.Destroy(light.Get());
    }
    eng::Rigidbody* body = gameObject().GetComponent<eng::Rigidbody>();
    if (!body) {
        s.Destroy(&gameObject());
        return;
    }
    eng::World& w = world();
    speed *= w.random.Range(0.9f, 1.1f);
    float scale = w.time.timeScale > 0.0f ? w.time.timeScale : KeptGameSpeed();
    // Paused with no kept speed either: launch as at game speed 1 rather than divide by zero.
    if (!std::isfinite(scale) || scale <= 0.0f) scale = 1.0f;
    speed /= scale;
    rb = body;

    const eng::Vec3 nose = transform().forward();
    if (onceShot) {
        body->AddForce(nose * speed * 20.0f, eng::ForceMode::Force);
        s.Destroy(this);
        s.Destroy(&gameObject(), kOnceShotLife);
        return;
    }
    if (scenesettings::Scat > 10.0f) StartRoutine(RandRot());
    body->SetVelocity(nose * speed * 0.5f);
}

void Lrocket::Update() {
    // A one-push rocket removes itself at start; its removal only lands at the end of that frame.
    if (onceShot || removed()) return;
    eng::Rigidbody* body = rb.Get();
    if (!body) return;
    if (glm::length(body->velocity()) < speed * 23.0f)
        body->AddForce(transform().forward() * world().time.deltaTime * 1000.0f * speed, eng::ForceMode::Force);
}

eng::Routine Lrocket::RandRot() {
    eng::World& w = world();
    const float sct = scenesettings::Scat;
    double nextDraw = w.time.time + 0.2;
    float x = w.random.Range(-sct, sct);
    float y = w.random.Range(-sct, sct);
    while (true) {
        if (w.time.time >= nextDraw) {
            x = w.random.Range(-sct, sct);
            y = w.random.Range(-sct, sct);
            nextDraw = w.time.time + w.random.Range(0.05f, 0.35f);
        }
        const float dt = w.time.deltaTime;
        transform().Rotate(eng::kRight, x * dt, eng::Space::Self);
        transform().Rotate(eng::kUp, y * dt, eng::Space::Self);
        co_await eng::WaitNextFrame{};
    }
}
