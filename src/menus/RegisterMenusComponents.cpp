/*
 * Adds the menu component types to the shared type registry, each under a text name, and gives
 * PauseMenu one extra field by hand.
 */
#include "menus/RegisterMenusComponents.h"

#include "menus/AnalyticsToggle.h"
#include "menus/Boot.h"
#include "menus/CameraShake.h"
#include "menus/FPSshower.h"
#include "menus/HUDController.h"
#include "menus/MainMenu.h"
#include "menus/MusVolume.h"
#include "menus/PauseMenu.h"
#include "menus/PhotoMode.h"
#include "menus/ReplayViewer.h"
#include "menus/GamepadNavigator.h"
#include "menus/GamepadSettings.h"
#include "menus/Pausepress.h"
#include "menus/PrefsNotice.h"
#include "menus/QualityMarker.h"
#include "menus/TabMarker.h"
#include "menus/SliderReadout.h"
#include "menus/StatBar.h"
#include "platform/core/Reflect.h"

void RegisterMenusComponents() {
    auto& r = eng::TypeRegistry::Instance();
    r.Add<Pausepress>("Pausepress");
    eng::TypeInfo& pm = r.Add<PauseMenu>("PauseMenu");
    // The kept game speed is class-wide; reading and writing it through any menu reaches the one value.
    if (!pm.FindField("gams")) {
        // The lookup above keeps a second call from adding this entry twice.
        eng::FieldInfo f;
        f.name = "gams";
        // The object pointer is ignored because gams is a static member; with no object to
        // address, the field needs its own save and load functions.
        f.save = [](const void*) { return eng::Json(PauseMenu::gams); };
        // The value is decoded into a local first, so a failed load returns false and leaves the
        // current speed as it was.
        f.load = [](void*, const eng::Json& j, eng::LoadContext& ctx) {
            float v = 0.0f;
            if (!eng::FieldCodec<float>::Load(v, j, ctx)) return false;
            PauseMenu::gams = v;
            return true;
        };
        // This is the last use of pm, before further types are added to the registry.
        pm.fields.push_back(std::move(f));
    }
    r.Add<HUDController>("HUDController");
    r.Add<PhotoMode>("PhotoMode");
    r.Add<ReplayViewer>("ReplayViewer");
    r.Add<GamepadNavigator>("GamepadNavigator");
    r.Add<GamepadSettings>("GamepadSettings");
    r.Add<StatBar>("StatBar");
    r.Add<FPSshower>("FPSshower");
    r.Add<PrefsNotice>("PrefsNotice");
    r.Add<MainMenu>("MainMenu");
    r.Add<Boot>("Boot");
    r.Add<AnalyticsToggle>("AnalyticsToggle");
    r.Add<CameraShake>("CameraShake");
    r.Add<MusVolume>("MusVolume");
    r.Add<SliderReadout>("SliderReadout");
    r.Add<QualityMarker>("QualityMarker");
    r.Add<TabMarker>("TabMarker");
}
