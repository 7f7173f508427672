/*
 * Turns the backdrop pivot each frame and hands scene loading and quitting to the application
 * services; without them, Play and Quit do nothing.
 */
#include "menus/MainMenu.h"

#include <cmath>

#include "platform/app/AppServices.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"

void MainMenu::Update() {
    // Unscaled time keeps the turn going at a time scale of 0; 4 degrees per second make a full
    // turn in 90 s.
    if (pivot && std::isfinite(turnSpeed))
        pivot->transform().Rotate(eng::Vec3(0.0f, 1.0f, 0.0f), turnSpeed * world().time.unscaledDeltaTime, eng::Space::World);
    // On the title screen the back button leaves the game, as phone players expect.
    const eng::InputSystem* input = world().GetSystem<eng::InputSystem>();
    if (input && input->GetButtonDown("Cancel")) Quit();
}

void MainMenu::Play() {
    if (eng::AppServices* app = world().Service<eng::AppServices>()) app->LoadScene(gameScene);
}

void MainMenu::Quit() {
    if (eng::AppServices* app = world().Service<eng::AppServices>()) app->Quit();
}
