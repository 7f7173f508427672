#pragma once

// A headless world for the destruction and settings tests: real physics, an in-memory preference
// store, remote settings, and the content store with the game's materials, block templates and the
// generated debris sets. Every fixture starts a fresh "run": the class-wide settings are reset.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "destruction/DebrisSetLoader.h"
#include "destruction/RegisterDestructionComponents.h"
#include "platform/app/MemoryRemoteSettings.h"
#include "platform/audio/AudioComponents.h"
#include "platform/content/ContentStore.h"
#include "platform/core/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsRegistration.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/RenderComponents.h"
#include "settings/RegisterSettingsComponents.h"
#include "settings/scenesettings.h"

struct DestructionWorld {
    /// With `physics` false the world has no physics system (settings and registry tests).
    explicit DestructionWorld(bool physics = true) {
        eng::RegisterPhysicsComponents();
        eng::RegisterRenderComponents();
        eng::RegisterAudioComponents();
        RegisterSettingsComponents();
        RegisterDestructionComponents();
        scenesettings::ResetClassSettings();
        world.SetService<eng::PrefStore>(prefs.get());
        world.SetService<eng::RemoteSettings>(&remote);
        world.SetService<eng::ContentStore>(&content);
        if (physics) this->physics = &world.AddSystem<eng::PhysicsSystem>();
        content.AddRoot(std::string(RUBBLE_SOURCE_DIR) + "/assets");
        content.AddRoot(std::string(RUBBLE_BINARY_DIR) + "/generated");
    }
    ~DestructionWorld() { scenesettings::ResetClassSettings(); }

    /// Loads the materials and the debris sets (the block templates need both).
    void LoadContent() {
        std::string error;
        ASSERT_TRUE(content.materials().LoadFile(content.Resolve("materials.json"), error)) << error;
        ASSERT_GT(DebrisSetLoader::LoadIndex(content, "debris/index.json", error), 0) << error;
    }

    /// Replaces the scene with one built by `build`, the way a scene load does: everything it makes
    /// wakes together (settings first); the starts follow in the next frame.
    void NewScene(std::function<void(eng::Scene&)> build) {
        world.SetSceneLoader([build](eng::World&, eng::Scene& s, int, std::string&) {
            build(s);
            return true;
        });
        world.LoadSceneNow(1);
    }

    /// A scene holding the settings component (and whatever `extra` adds); returns the component.
    scenesettings* NewSettingsScene(std::function<void(eng::Scene&)> extra = {}) {
        scenesettings* ss = nullptr;
        NewScene([&](eng::Scene& s) {
            ss = s.CreateObject("Settings")->AddComponent<scenesettings>();
            if (extra) extra(s);
        });
        return ss;
    }

    /// A static ground tagged "Finish" whose top face is at y = 0.
    static eng::GameObject* Ground(eng::Scene& s) {
        eng::GameObject* g = s.CreateObject("Ground");
        g->SetTag("Finish");
        g->transform().SetPosition({0.0f, -0.5f, 0.0f});
        g->AddComponent<eng::BoxCollider>()->size = {400.0f, 1.0f, 400.0f};
        return g;
    }

    /// An instance of template `name` placed now.
    eng::GameObject* Spawn(const std::string& name, eng::Vec3 at, eng::Transform* parent = nullptr) {
        eng::GameObject* t = content.Template(name);
        EXPECT_TRUE(t) << name << ": " << content.lastError();
        if (!t) return nullptr;
        return world.Instantiate(*t, at, eng::QuatIdentity(), parent);
    }

    /// Runs `gameSeconds` of game time in frames of 1/60 s of real time.
    void Run(double gameSeconds) { world.RunGameSeconds(gameSeconds, 1.0f / 60.0f); }

    std::unique_ptr<eng::PrefStore> prefs = std::make_unique<eng::PrefStore>("");
    eng::MemoryRemoteSettings remote;
    eng::World world;
    eng::ContentStore content{world};
    eng::PhysicsSystem* physics = nullptr;
};

#include "destruction/DebrieSet.h"
#include "destruction/Destructer.h"
#include "platform/physics/Collider.h"
#include "platform/physics/FixedJoint.h"
#include "platform/physics/Rigidbody.h"

/// A scene with the settings (stored debris level `level`, so contact damage starts on), the impact
/// sound template and a ground tagged "Finish"; `extra` adds more.
inline scenesettings* PlayScene(DestructionWorld& w, int level, std::function<void(eng::Scene&)> extra = {}) {
    w.prefs->SetInt("type", level);
    scenesettings* ss = nullptr;
    w.NewScene([&](eng::Scene& s) {
        ss = s.CreateObject("Settings")->AddComponent<scenesettings>();
        if (eng::GameObject* t = w.content.Template("impacts/stone")) ss->stoneImpact = t;
        DestructionWorld::Ground(s);
        if (extra) extra(s);
    });
    return ss;
}

/// A contact as the physics reports it, against `other`, for driving a component's contact rules
/// with chosen speeds.
inline eng::Collision ContactWith(eng::GameObject& other, eng::Vec3 relativeVelocity, eng::Vec3 point = {}) {
    eng::Collision c;
    c.gameObject = &other;
    c.rigidbody = other.GetComponent<eng::Rigidbody>();
    c.collider = other.GetComponent<eng::Collider>();
    c.relativeVelocity = relativeVelocity;
    c.contacts.push_back(eng::ContactPoint{point, {0.0f, 1.0f, 0.0f}, 0.0f});
    return c;
}

/// Every live piece of the scene (objects carrying DebrieSet).
inline std::vector<DebrieSet*> Pieces(DestructionWorld& w) {
    return w.world.scene().FindObjectsOfType<DebrieSet>();
}

/// Joints on an object.
inline std::vector<eng::FixedJoint*> Joints(eng::GameObject& go) {
    return go.GetComponents<eng::FixedJoint>();
}

/// Loads a scene file from the content folders as the running scene.
inline bool LoadSceneFile(DestructionWorld& w, const std::string& path) {
    bool ok = false;
    std::string error;
    w.world.SetSceneLoader([&](eng::World&, eng::Scene& s, int, std::string& e) {
        ok = w.content.LoadSceneFile(s, path, e);
        error = e;
        return ok;
    });
    w.world.LoadSceneNow(1);
    EXPECT_TRUE(ok) << error;
    return ok;
}
