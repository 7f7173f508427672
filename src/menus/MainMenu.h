#pragma once

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflect.h"

/// The title screen: Play loads the game scene, Quit (or the back/cancel button) ends the game, and
/// the backdrop's viewpoint turns slowly around the scenery.
class MainMenu : public eng::Component {
public:
    /// Build index of the game scene.
    int gameScene = 2;
    /// Object turned about the world's vertical axis (the backdrop camera's pivot); none keeps the view still.
    eng::Ref<eng::GameObject> pivot;
    /// Turning speed of the pivot in degrees per second of real time (a paused game leaves time stopped).
    float turnSpeed = 4.0f;

    void Update() override;
    /// Loads the game scene.
    void Play();
    /// Ends the game.
    void Quit();

    static void Reflect(eng::TypeBuilder<MainMenu>& t) {
        t.Field("gameScene", &MainMenu::gameScene)
            .Field("pivot", &MainMenu::pivot)
            .Field("turnSpeed", &MainMenu::turnSpeed)
            .Op("Play", &MainMenu::Play)
            .Op("Quit", &MainMenu::Quit);
    }
};
