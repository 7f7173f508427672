#include "menus/MusVolume.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "settings/scenesettings.h"

void MusVolume::Reflect(eng::TypeBuilder<MusVolume>& t) { t.Field("AS", &MusVolume::AS); }

eng::AudioSource* MusVolume::Source() const {
    if (eng::AudioSource* as = AS.Get()) return as;
    return gameObject().GetComponent<eng::AudioSource>();
}

void MusVolume::Awake() {
    if (!AS) AS = gameObject().GetComponent<eng::AudioSource>();
}

void MusVolume::Start() {
    if (eng::AudioSource* as = AS.Get()) as->volume = scenesettings::MscV;
    m_applied = scenesettings::MscV;
}

// Only a change of the setting is applied: whatever else sets the source's volume in between (a fade,
// a cut-scene) is left alone until the player moves the music slider again.
void MusVolume::Update() {
    if (scenesettings::MscV == m_applied) return;
    m_applied = scenesettings::MscV;
    if (eng::AudioSource* as = AS.Get()) as->volume = m_applied;
}
