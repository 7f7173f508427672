/*
 * Each test gets a fresh world with a flat ground and one Builder, fully wired before the first
 * frame runs. Component types are registered and content is loaded first, because the templates
 * and materials given to the Builder come from there. A test then stores slots, aims the player
 * and calls the Builder, runs frames where physics or waits need them, and reads the result from
 * the tagged boxes, the counter text and the preference store. The pause menu's references and the
 * class settings are shared by the whole process, so they are reset both before and after each
 * test.
 */
#pragma once

// A headless world for the builder tests: real physics, an in-memory preference store, the game's
// content (materials, the builder's box templates, generated debris) and a viewpoint carrying a camera
// and the Builder with its interface texts and confirmations.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <string>

#include "destruction/DebrisSetLoader.h"
#include "destruction/RegisterDestructionComponents.h"
#include "explosives/RegisterExplosivesComponents.h"
#include "maps/Builder.h"
#include "maps/Cube.h"
#include "maps/RegisterBuilderComponents.h"
#include "menus/PauseMenu.h"
#include "localization/RegisterLocalizationComponents.h"
#include "menus/RegisterMenusComponents.h"
#include "platform/app/LogCapture.h"
#include "platform/audio/AudioComponents.h"
#include "platform/content/ContentStore.h"
#include "platform/input/InputSystem.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsRegistration.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderComponents.h"
#include "platform/ui/Image.h"
#include "platform/ui/RegisterUiComponents.h"
#include "platform/ui/Text.h"
#include "settings/RegisterSettingsComponents.h"
#include "settings/scenesettings.h"

class BuilderWorld : public ::testing::Test {
protected:
    // With this step 15 frames are 0.25 s and 60 are one second, which is how the tests turn waits
    // into frame counts.
    static constexpr float kStep = 1.0f / 60.0f;

    void SetUp() override {
        eng::RegisterPhysicsComponents();
        eng::RegisterRenderComponents();
        eng::RegisterAudioComponents();
        eng::RegisterUiComponents();
        RegisterSettingsComponents();
        RegisterDestructionComponents();
        RegisterExplosivesComponents();
        RegisterMenusComponents();
        RegisterLocalizationComponents();
        RegisterBuilderComponents();
        scenesettings::ResetClassSettings();
        PauseMenu::PM.Reset();
        PauseMenu::Player.Reset();
        physics = &world.AddSystem<eng::PhysicsSystem>();
        world.SetService<eng::PrefStore>(&prefs);
        world.SetService<eng::ContentStore>(&content);
        world.time.timeScale = 1.0f;
        // Physics steps are longer than frames: six frames of 1/60 s hold five physics steps, so a
        // single frame may pass without one.
        world.time.fixedDeltaTime = 0.02f;
        // A fixed seed makes random choices repeat from run to run.
        world.random.Seed(3);
        content.AddRoot(RUBBLE_SOURCE_DIR "/assets");
        content.AddRoot(RUBBLE_BINARY_DIR "/generated");
        std::string error;
        // A failed assertion here ends SetUp, and the test body is then not run, so no test meets
        // a Builder without its content.
        ASSERT_TRUE(content.materials().LoadFile(content.Resolve("materials.json"), error)) << error;
        ASSERT_GT(DebrisSetLoader::LoadIndex(content, "debris/index.json", error), 0) << error;

        ground = scene().CreateObject("Ground");
        // The builder knows the ground by this tag. The slab is 1 thick and centred at -0.5, which
        // puts its surface at exactly y = 0.
        ground->SetTag("Finish");
        ground->transform().SetPosition({0.0f, -0.5f, 0.0f});
        ground->AddComponent<eng::BoxCollider>()->size = {400.0f, 1.0f, 400.0f};

        player = scene().CreateObject("Player");
        player->AddComponent<eng::Camera>();
        auto text = [&](const char* name) { return scene().CreateObject(name)->AddComponent<eng::Text>(); };
        eng::Text* count = text("Count");
        count->text = "0";
        eng::Text* slot = text("Slot");
        eng::GameObject* statusPanel = scene().CreateObject("Status Panel");
        eng::Text* status = text("Status");
        // The status text is shown and hidden through its parent, so it needs a panel of its own.
        status->transform().SetParent(&statusPanel->transform());
        menu = scene().CreateObject("Build Menu");
        // Starts inactive, so the builder ignores mouse and keys until a test switches the menu on
        // or calls its methods directly.
        menu->SetActive(false);
        hidden = scene().CreateObject("Weapon UI");
        // The dialog and its overlay both start inactive, which lets a test see whether the
        // Builder switches on both.
        auto dialog = [&](const char* name) {
            eng::GameObject* overlay = scene().CreateObject(std::string(name) + " Overlay");
            eng::GameObject* d = scene().CreateObject(name);
            d->transform().SetParent(&overlay->transform());
            overlay->SetActive(false);
            d->SetActive(false);
            return d;
        };
        b = player->AddComponent<Builder>();
        b->unBuild = {hidden};
        b->menuBuild = menu;
        b->notSaved = dialog("Not Saved");
        b->notSavedBack = dialog("Not Saved Back");
        b->block = ContentTemplate("builder/block");
        b->wall = ContentTemplate("builder/wall");
        b->loaderT = status;
        b->cmapT = slot;
        b->objCountT = count;
        // The order is part of the tests: stored material numbers are indices into it, from 0 for
        // stone to 7 for red. The materials and picture names must stay in step.
        for (const char* m : {"Stone", "Brick", "Concrete", "Metal", "Wood", "Glass", "Sand", "Red"}) {
            b->Mats.push_back(content.materials().Find(m));
            b->sMats.push_back(std::string("BuildMat") + m);
        }
        b->sDemo = scene().CreateObject("Picture")->AddComponent<eng::Image>();
        world.Frame(kStep);
    }
    void TearDown() override {
        PauseMenu::PM.Reset();
        PauseMenu::Player.Reset();
        scenesettings::ResetClassSettings();
    }

    eng::Scene& scene() { return world.scene(); }
    // A missing template fails the test but doesn't stop it, and null is returned.
    eng::GameObject* ContentTemplate(const std::string& name) {
        eng::GameObject* t = content.Template(name);
        EXPECT_NE(t, nullptr) << content.lastError();
        return t;
    }
    /// Puts the viewpoint at `from` looking at `at`.
    void Aim(eng::Vec3 from, eng::Vec3 at) {
        // The two points must differ, since the direction between them is normalized.
        player->transform().SetPosition(from);
        player->transform().SetRotation(eng::LookRotation(glm::normalize(at - from)));
    }
    /// Live boxes (objects tagged "Wall" not being removed).
    std::vector<eng::GameObject*> Boxes() {
        std::vector<eng::GameObject*> out;
        // Objects waiting to be removed still carry their tag, so they are left out here; without
        // that a box would be counted until the end of the frame that removed it.
        for (eng::GameObject* go : scene().FindGameObjectsWithTag("Wall"))
            if (!go->removing()) out.push_back(go);
        return out;
    }
    // Returns the first live box within 0.001 of the point, or null. A box that physics has moved
    // further than that isn't found.
    eng::GameObject* BoxAt(eng::Vec3 p) {
        for (eng::GameObject* go : Boxes())
            if (glm::length(go->transform().position() - p) < 1e-3f) return go;
        return nullptr;
    }
    std::string Count() const { return b->objCountT->text; }
    void Frames(int n, float dt = kStep) {
        for (int i = 0; i < n; ++i) world.Frame(dt);
    }
    /// Stores a slot the way the writer would.
    void StoreSlot(int slot, const std::string& pos, const std::string& mat) {
        // Only the store changes; the scene stays as it is until the Builder loads the slot. Slot
        // -1 gives the key "Map-1".
        prefs.SetString("Map" + std::to_string(slot), pos);
        prefs.SetString("Mat" + std::to_string(slot), mat);
    }

    // The world comes before the content store, which is built from it and is destroyed before it.
    eng::World world;
    eng::PhysicsSystem* physics = nullptr;
    eng::PrefStore prefs{""};
    eng::ContentStore content{world};
    eng::GameObject* ground = nullptr;
    eng::GameObject* player = nullptr;
    eng::GameObject* menu = nullptr;
    eng::GameObject* hidden = nullptr;
    Builder* b = nullptr;
};
