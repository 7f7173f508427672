/*
 * Gives each test a private world whose services record instead of acting. The constructor
 * registers the component types and hands the world pointers to the fixture's members. A test then
 * seeds preferences or remote values, calls Load() to build the canvas and run one frame, and
 * inspects the result through the lookup helpers, urls and EventNames(). Values the components
 * should see in their first frame have to be seeded before Load().
 */
#pragma once

// A headless scene holding the outreach canvas exactly as the menu scene instances it, with the store,
// the remote values, the analytics and the browser replaced by recorders the tests read.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "outreach/GameRating.h"
#include "outreach/Promote.h"
#include "outreach/RegisterOutreachComponents.h"
#include "outreach/Remoter.h"
#include "platform/app/Analytics.h"
#include "platform/app/AppServices.h"
#include "platform/app/MemoryRemoteSettings.h"
#include "platform/content/ContentStore.h"
#include "platform/core/World.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/RenderComponents.h"
#include "platform/ui/RegisterUiComponents.h"
#include "platform/ui/UiSystem.h"

namespace outreachtest {

class OutreachWorld : public ::testing::Test {
protected:
    OutreachWorld() {
        eng::RegisterUiComponents();
        eng::RegisterRenderComponents();
        RegisterOutreachComponents();
        world.SetService<eng::PrefStore>(&prefs);
        world.SetService<eng::AppServices>(&app);
        world.SetService<eng::RemoteSettings>(&remote);
        world.SetService<eng::Analytics>(&analytics);
        world.SetService<eng::ContentStore>(&content);
        content.AddRoot(std::string(RUBBLE_SOURCE_DIR) + "/assets");
        // Answers true so that callers take their success path; urls keeps the addresses in call
        // order.
        app.SetUrlOpener([this](const std::string& url) {
            urls.push_back(url);
            return true;
        });
        // Reads the member at each query, so a test can flip online after construction without
        // installing a new provider.
        app.SetReachabilityProvider([this] { return online; });
    }

    /// Loads a scene with the outreach canvas (as the menu scene has it) and runs its first frame.
    void Load() {
        const nlohmann::json scene = {{"name", "menu"},
                                      {"objects", nlohmann::json::array({{{"name", "Outreach UI"}, {"instance", "ui/outreach_ui"}}})}};
        // The scene is captured by value because the loader stays with the world after this local
        // is gone. The index is ignored, so 1 below selects nothing.
        world.SetSceneLoader([this, scene](eng::World&, eng::Scene& target, int, std::string& err) {
            return content.BuildScene(target, scene, "menu.json", err);
        });
        ASSERT_TRUE(world.LoadSceneNow(1)) << world.lastSceneError();
        world.Frame(1.0f / 60.0f);
    }

    template <class T>
    T* Find() {
        auto all = world.scene().FindObjectsOfType<T>(true);
        return all.empty() ? nullptr : all.front();
    }
    eng::GameObject* Object(const std::string& name) {
        for (const auto& o : world.scene().objects())
            if (o->name == name) return o.get();
        return nullptr;
    }
    // A missing object reads the same as an inactive one, so false alone does not show that the
    // object exists.
    bool Shown(const std::string& name) {
        eng::GameObject* o = Object(name);
        return o && o->activeSelf();
    }
    std::vector<std::string> EventNames() const {
        std::vector<std::string> out;
        for (const auto& e : analytics.events) out.push_back(e.name);
        return out;
    }

    eng::PrefStore prefs{""};
    eng::AppServices app;
    eng::MemoryRemoteSettings remote;
    eng::MemoryAnalytics analytics;
    // Declared after the services it points to, so it is destroyed before them, and before ui and
    // content, which are constructed from it.
    eng::World world;
    eng::UiSystem& ui = world.AddSystem<eng::UiSystem>(world);
    eng::ContentStore content{world};
    std::vector<std::string> urls;
    bool online = true;
};

}  // namespace outreachtest
