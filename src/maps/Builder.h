#pragma once

#include <array>
#include <string>
#include <vector>

#include "maps/SavedMap.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Material.h"
#include "platform/core/Ref.h"
#include "platform/core/Reflect.h"
#include "platform/core/Routine.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Transient.h"

namespace eng {
class Camera;
}

/// The map builder on the player's viewpoint: places boxes on a 2-unit grid on the ground or against
/// a face of a box, removes them, steps through the material catalogue, keeps builds in 30 slots of
/// the preference store ("Map"+n and "Mat"+n; slot -1 is the last played build), plays a build by
/// turning every build-mode box into a play-mode box, and shares builds as text codes.
class Builder : public eng::Component {
public:
    /// Interface and scene parts hidden while building.
    std::vector<eng::Ref<eng::GameObject>> unBuild;
    /// The builder's interface.
    eng::Ref<eng::GameObject> menuBuild;
    /// Confirmation of a slot change without saving (shown with its parent).
    eng::Ref<eng::GameObject> notSaved;
    /// Confirmation of leaving without saving (shown with its parent).
    eng::Ref<eng::GameObject> notSavedBack;
    /// The build-mode box template.
    eng::Ref<eng::GameObject> block;
    /// The play-mode box template.
    eng::Ref<eng::GameObject> wall;
    /// Status text of saving and loading; its parent is the status panel.
    eng::Ref<eng::Text> loaderT;
    /// Slot counter, "1/30".
    eng::Ref<eng::Text> cmapT;
    /// Box counter, a decimal integer.
    eng::Ref<eng::Text> objCountT;
    /// The material catalogue; a box stores the index of its material here.
    std::vector<eng::MaterialPtr> Mats;
    /// Sprite names of the materials' pictures, same order (made from the material when missing).
    std::vector<std::string> sMats;
    /// Shows the picture of the current material.
    eng::Ref<eng::Image> sDemo;
    /// Name of the current material, shown beside its picture (optional).
    eng::Ref<eng::Text> matNameT;
    /// Messages of the build codes (optional; the status panel otherwise).
    eng::Ref<eng::Text> codeT;
    /// The build matches its slot.
    bool saved = true;
    /// The next entry loads the selected slot rather than the last played build.
    bool backed = true;
    /// Direction of a slot change waiting for confirmation (true: next).
    bool mov = false;
    int curMat = 0;
    int curMap = 0;
    int maxlim = 30;

    void Awake() override;
    void Update() override;

    void BuildStart();
    void SpawnBox();
    void DeleteBox();
    void MaterialChange(bool nxt);
    void MapChangeWant(bool nxt);
    void GoMapChange();
    void MapChange(bool nxt);
    void SaveMap();
    void LoadMap();
    void Play();
    void Back(bool force);
    void Clear();
    void BuilderOff();
    void BlockDead();
    /// Resumable routine: writes slot `mapnum` from the boxes in the scene.
    eng::Routine Save(int mapnum);
    /// Resumable routine: adds the boxes of slot `mapnum` to the scene.
    eng::Routine Load(int mapnum);

    /// The boxes in the scene as stored boxes (those without a catalogue material left out).
    std::vector<SavedMap::Box> CurrentBoxes();
    /// The build code of the boxes in the scene.
    std::string ExportCode();
    /// Stores a code's build in the current slot and loads it; false with `message` set when the code
    /// does not check out, and then nothing changes.
    bool ImportCode(const std::string& code, std::string& message);
    /// The export control: puts the code on the clipboard.
    void CopyCode();
    /// The import control: imports the clipboard's text.
    void PasteCode();
    /// Hides both confirmations.
    void CancelConfirm();

    /// The camera found at start-up.
    eng::Camera* cam() const;
    /// Where a box placed on the ground at `hit` goes, for a box template `h` high: x and z on the
    /// 2-unit grid, resting on the ground; halves go to the even neighbour.
    static eng::Vec3 GroundCell(eng::Vec3 hit, float h);
    /// Mass of a loaded box by material index (0 keeps the template's).
    static float MassForMaterial(int k);
    /// Index of the catalogue material matching `materialName` by the per-object copy rule, or -1.
    int MaterialIndex(const std::string& materialName) const;

    static void Reflect(eng::TypeBuilder<Builder>& t);

private:
    /// Writes n into objCountT when it reads as an integer (returns false otherwise).
    void AddToCount(int delta);
    void SetCount(int n);
    void ShowMaterial();
    void SetCmap();
    void Show(const eng::Ref<eng::GameObject>& o, bool show);
    void ShowWithParent(const eng::Ref<eng::GameObject>& o);
    void Status(const std::string& text, bool bold);
    void HideStatus();
    bool Aim(struct AimHit& hit) const;
    eng::GameObject* MakeBox(eng::Vec3 pos, int mat, bool loaded);
    void RegisterPictures();

    eng::Transient<eng::Ref<eng::Camera>> m_cam;
    /// True when a control or the builder's panel lies under `screen` (a click there is not the builder's).
    bool OverControl(eng::Vec2 screen) const;

    /// Where and when the left and right mouse buttons were last pressed.
    eng::Transient<std::array<eng::Vec2, 2>> m_press;
    eng::Transient<std::array<double, 2>> m_pressTime;
    /// Placements and removals so far; a load only marks the build saved when none came during it.
    eng::Transient<int> m_edits;
};
