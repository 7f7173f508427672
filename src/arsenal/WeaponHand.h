#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Reflect.h"
#include "platform/ui/Text.h"

/// One weapon the player can take in hand: its template and how the launcher uses it.
struct HandWeapon {
    std::string name;
    eng::Ref<eng::GameObject> prefab;
    /// Launch mode for the launcher: 0 fire, 1 place and detonate, any other value earthquake.
    int useType = 0;
    static void Reflect(eng::StructBuilder<HandWeapon>& t) {
        t.Field("name", &HandWeapon::name).Field("prefab", &HandWeapon::prefab).Field("useType", &HandWeapon::useType);
    }
};

/// The basic set of weapons in hand until the weapon browser exists: number keys 1-9 pick one, the
/// weapon button cycles them. The chosen weapon goes to the launcher; the place control shows only for
/// place-and-detonate weapons.
class WeaponHand : public eng::Component {
public:
    std::vector<HandWeapon> weapons;
    /// Index of the weapon in hand.
    int current = 0;
    /// The place control, shown only while a place-and-detonate weapon is in hand.
    eng::Ref<eng::GameObject> placeButton;
    /// Shows the name of the weapon in hand.
    eng::Ref<eng::Text> label;

    void Start() override;
    void Update() override;

    /// Takes the next weapon of the set (after the last, the first).
    void Next();
    /// Takes weapon `index` of the set; out-of-range indexes are ignored.
    void Select(int index);

    static void Reflect(eng::TypeBuilder<WeaponHand>& t) {
        t.Field("weapons", &WeaponHand::weapons)
            .Field("current", &WeaponHand::current)
            .Field("placeButton", &WeaponHand::placeButton)
            .Field("label", &WeaponHand::label)
            .Op("Next", &WeaponHand::Next)
            .Op("Select", &WeaponHand::Select);
    }

private:
    void Apply();
};

/// Registers the arsenal's components.
void RegisterArsenalComponents();
