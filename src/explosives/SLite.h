#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflect.h"
#include "platform/core/Routine.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/Transient.h"

/// The player's weapon, on the object that carries the aim (its forward axis). It places the current
/// template on the surface in the line of aim, fires it forward with scatter, detonates every live
/// charge, drops an earthquake source, and fires or places automatically at a chosen rate. It counts
/// live charges (objects tagged "Rocket" that carry a Charge) against a maximum and shows "count/max".
class SLite : public eng::Component {
public:
    /// The published launcher (empty while none lives).
    static eng::Ref<SLite> SL;
    /// Player actions the launcher carries out, as they start.
    enum class Action : std::uint8_t { Place = 1, Fire = 2, Detonate = 3, Quake = 4 };
    /// Told of every action before it runs (the replay recorder listens); empty by default.
    static std::function<void(SLite&, Action)> observer;

    /// The current weapon's template.
    eng::Ref<eng::GameObject> launchPrefab;
    /// Launch mode: 0 fire, 1 place and detonate, any other value earthquake.
    int useType = 0;
    /// Scatter of fired shots (replaced at wake by the scene's scatter setting).
    float scat = 10.0f;
    /// Shot effects; entry 0 is spawned at every fired shot.
    std::vector<eng::Ref<eng::GameObject>> shotAU;
    /// Shows the live charge count and the maximum.
    eng::Ref<eng::Text> bombsT;
    /// Automatic fire on or off.
    eng::Ref<eng::Toggle> autotgl;
    /// Interval between automatic shots, seconds of real time.
    float autotime = 1.0f;
    /// Automatic-fire rate in shots per second.
    eng::Ref<eng::Slider> autotmSlid;
    /// Live charge count.
    int bmbsc = 0;
    /// Maximum of live charges.
    int mxbmb = 1000;
    /// Automatic fire is running.
    bool autoshoot = false;

    void Awake() override;
    void OnDisable() override;

    /// Places one instance of the template on the surface in the line of aim.
    void Place();
    /// Dispatches on useType: 0 MShoot, 1 Boom, otherwise PlaceEarthQuake.
    void Shoot();
    /// Fires one instance of the template forward with scatter.
    void MShoot();
    /// Detonates every live charge.
    void Boom();
    /// Puts one instance of the template on the ground plane (height 0) under the aim point.
    void PlaceEarthQuake();
    /// The rate slider's handler: the interval becomes 1 / tm.
    void SetAutoSpeed(float tm);
    /// The automatic-fire toggle's handler: stores the interval and switches automatic fire.
    void ToggleAutoShoot(bool sht);
    /// Switches automatic fire the other way, through the toggle when one is bound (so it shows the state).
    void SwitchAutoShoot();
    /// Removes every charge and explosion; the count becomes 0.
    void ClearAll();
    /// Recounts the live charges; called by a charge as it detonates (it still counts, so it is left out).
    void DeadRocket();

    /// The count text as last written ("3/1000").
    const std::string& countText() const { return *m_countText; }

    static void Reflect(eng::TypeBuilder<SLite>& t) {
        t.TemplateField("launchPrefab", &SLite::launchPrefab)
            .Field("useType", &SLite::useType)
            .Field("scat", &SLite::scat)
            .TemplateField("shotAU", &SLite::shotAU)
            .Field("bombsT", &SLite::bombsT)
            .Field("autotgl", &SLite::autotgl)
            .Field("autotime", &SLite::autotime)
            .Field("autotmSlid", &SLite::autotmSlid)
            .Field("bmbsc", &SLite::bmbsc)
            .Field("mxbmb", &SLite::mxbmb)
            .Op("Place", &SLite::Place)
            .Op("Shoot", &SLite::Shoot)
            .Op("MShoot", &SLite::MShoot)
            .Op("Boom", &SLite::Boom)
            .Op("PlaceEarthQuake", &SLite::PlaceEarthQuake)
            .Op("SetAutoSpeed", &SLite::SetAutoSpeed)
            .Op("ToggleAutoShoot", &SLite::ToggleAutoShoot)
            .Op("SwitchAutoShoot", &SLite::SwitchAutoShoot)
            .Op("ClearAll", &SLite::ClearAll)
            .Op("DeadRocket", &SLite::DeadRocket);
    }

private:
    void WriteCount();
    /// Nearest hit of the aim ray; false on a miss.
    bool Aim(eng::Vec3& point, eng::Vec3& normal) const;
    bool CarriesCharge(const eng::GameObject& go) const;
    eng::Routine AutoShoot();

    eng::Transient<std::string> m_countText;
    eng::Transient<int> m_autoRoutine;
    /// Set while Boom sets off every charge: their deaths skip the recount (Boom's count is 0 after).
    eng::Transient<bool> m_detonatingAll;
};
