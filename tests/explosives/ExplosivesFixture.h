#pragma once

// A headless world with real physics, an in-memory preference store, the game's content folder and
// every component class registered; helpers build the small scenes the explosives tests need.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "destruction/RegisterDestructionComponents.h"
#include "explosives/RegisterExplosivesComponents.h"
#include "explosives/SLite.h"
#include "platform/app/LogCapture.h"
#include "platform/audio/AudioComponents.h"
#include "platform/content/ContentStore.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsRegistration.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/RenderComponents.h"
#include "platform/ui/RegisterUiComponents.h"
#include "settings/RegisterSettingsComponents.h"
#include "settings/scenesettings.h"

class ExplosivesTest : public ::testing::Test {
protected:
    static constexpr float kStep = 0.02f;

    void SetUp() override {
        eng::RegisterPhysicsComponents();
        eng::RegisterRenderComponents();
        eng::RegisterAudioComponents();
        eng::RegisterUiComponents();
        RegisterSettingsComponents();
        RegisterDestructionComponents();
        RegisterExplosivesComponents();
        scenesettings::ResetClassSettings();
        SLite::SL.Reset();
        physics = &world.AddSystem<eng::PhysicsSystem>();
        world.SetService<eng::PrefStore>(&prefs);
        world.SetService<eng::ContentStore>(&content);
        world.time.timeScale = 1.0f;
        world.time.fixedDeltaTime = kStep;
        world.random.Seed(7);
        content.AddRoot(RUBBLE_SOURCE_DIR "/assets");
        std::string error;
        nlohmann::json materials;
        ASSERT_TRUE(content.ReadJson("materials.json", materials, error)) << error;
        ASSERT_TRUE(content.materials().LoadJson(materials, error)) << error;
    }
    void TearDown() override {
        SLite::SL.Reset();
        scenesettings::ResetClassSettings();
    }

    eng::Scene& scene() { return world.scene(); }

    /// A static box tagged "Finish" whose top face is the plane y = 0.
    eng::GameObject* Ground(float halfSize = 50.0f) {
        eng::GameObject* g = scene().CreateObject("Ground");
        g->SetTag("Finish");
        g->transform().SetPosition({0.0f, -0.5f, 0.0f});
        g->AddComponent<eng::BoxCollider>()->size = eng::Vec3(2.0f * halfSize, 1.0f, 2.0f * halfSize);
        return g;
    }
    /// A box body of `mass` (gravity off unless asked for) with a collider of edge `size`.
    eng::GameObject* Body(eng::Vec3 pos, float mass = 1.0f, bool gravity = false, float size = 0.5f,
                          const std::string& name = "Body") {
        eng::GameObject* go = scene().CreateObject(name);
        go->transform().SetPosition(pos);
        go->AddComponent<eng::BoxCollider>()->size = eng::Vec3(size);
        auto* rb = go->AddComponent<eng::Rigidbody>();
        rb->mass = mass;
        rb->useGravity = gravity;
        return go;
    }
    /// A static box collider without a body.
    eng::GameObject* StaticBox(eng::Vec3 pos, eng::Vec3 size, const std::string& name = "Static") {
        eng::GameObject* go = scene().CreateObject(name);
        go->transform().SetPosition(pos);
        go->AddComponent<eng::BoxCollider>()->size = size;
        return go;
    }
    /// The scene settings of a playable scene, woken on the empty store, with the test clock restored.
    scenesettings* Settings() {
        auto* ss = scene().CreateObject("Settings")->AddComponent<scenesettings>();
        world.time.timeScale = 1.0f;
        world.time.fixedDeltaTime = kStep;
        return ss;
    }
    /// An object in the template store (inert: nothing on it wakes).
    eng::GameObject* Template(const std::string& name) { return world.templates().CreateObject(name); }
    /// A template from the game's content folder.
    eng::GameObject* ContentTemplate(const std::string& name) {
        eng::GameObject* t = content.Template(name);
        EXPECT_NE(t, nullptr) << content.lastError();
        return t;
    }

    /// Number of captured log lines that contain `part`.
    static int LinesContaining(const eng::LogCapture& log, std::string_view part) {
        int n = 0;
        for (const std::string& l : log.Lines()) n += l.find(part) != std::string::npos ? 1 : 0;
        return n;
    }

    eng::World world;
    eng::PhysicsSystem* physics = nullptr;
    eng::PrefStore prefs{""};
    eng::ContentStore content{world};
};
