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
}
