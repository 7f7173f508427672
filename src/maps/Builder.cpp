/*
 * Runs the build mode: the player places and removes boxes, and keeps them in numbered slots of
 * the preference store or passes them on as text codes. The build lives in the scene as the
 * objects tagged "Wall"; saving and exporting walk those objects and find each material's index
 * through its name. BuildStart enters the mode, and Play or Back leaves it. Play first stores the
 * build in slot -1, which the next BuildStart reads back unless Back was used in between. `saved`
 * decides whether leaving or changing slot asks first, and the edit counter tells a waiting Load
 * that the build has changed since.
 */
#include "maps/Builder.h"

#include "platform/app/DebugLog.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "maps/BuildCode.h"
#include "maps/Cube.h"
#include "maps/Mapper.h"
#include "menus/PauseMenu.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/PointerEventData.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/SpriteAtlas.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/TextCatalog.h"

namespace {

// The aiming range is in world units; the three times below it are how many seconds a status line
// stays up.
constexpr float kAimRange = 100.0f;
constexpr float kSaveShow = 1.0f;
constexpr float kLoadShow = 0.4f;
constexpr float kCodeShow = 2.5f;
// A right click shorter than this, without dragging, removes a box; longer presses only look around.
constexpr double kClickSeconds = 0.35;
// Compared with the horizontal plus the vertical distance between press and release.
constexpr float kClickPixels = 6.0f;

// Accepts a string that is a number from end to end; empty text, "12a" and values too large for an
// int give false. `v` may have been changed even then, as "12a" leaves 12 in it.
bool ReadInt(const std::string& s, int& v) {
    const char* b = s.data();
    const char* e = b + s.size();
    const auto [end, ec] = std::from_chars(b, e, v);
    return ec == std::errc() && end == e && !s.empty();
}

// C#-style nearest integer: halves go to the even neighbour.
float Nearest(float v) { return static_cast<float>(SavedMap::RoundHalfEven(v)); }

std::uint8_t ToByte(float linear) {
    // Pictures are shown as is; the catalogue's colours are linear, so brighten them to sRGB.
    const float s = linear <= 0.0031308f ? 12.92f * linear : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
    // The pattern and edge factors can push a channel above 1, so it is clamped before scaling;
    // adding 0.5 rounds instead of cutting off.
    return static_cast<std::uint8_t>(std::clamp(s, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// A 48x48 swatch of a material: its colour with a hint of its pattern and a light top edge.
std::vector<std::uint8_t> Swatch(const eng::Material& m, int size) {
    // Four bytes per pixel, red, green, blue and alpha, row by row from the top.
    std::vector<std::uint8_t> px(static_cast<std::size_t>(size * size * 4));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Brightness factor from the pattern, applied to all three colour channels alike.
            float k = 1.0f;
            switch (m.pattern) {
            case eng::TexturePattern::Brick: {
                // Rows are 8 pixels high, and odd rows shift by half a brick: upright joints fall
                // at x = 0, 16, 32 in row 0 and at x = 8, 24, 40 in row 1.
                const int row = y / 8;
                const bool mortar = y % 8 == 0 || (x + (row % 2) * 8) % 16 == 0;
                k = mortar ? 1.9f : 1.0f;
                break;
            }
            case eng::TexturePattern::Wood: k = 0.85f + 0.3f * (0.5f + 0.5f * std::sin(x * 0.9f + std::sin(y * 0.2f) * 3.0f)); break;
            case eng::TexturePattern::Metal: k = 0.8f + 0.5f * (static_cast<float>(size - y) / size); break;
            case eng::TexturePattern::Concrete:
            case eng::TexturePattern::Sand:
            // Mixes the pixel position into a number from 0 to 255, giving speckles between 0.85
            // and 1.15 that look the same on every run.
            case eng::TexturePattern::Grass: k = 0.85f + 0.3f * static_cast<float>(((static_cast<unsigned>(x) * 73856093u) ^ (static_cast<unsigned>(y) * 19349663u)) & 255u) / 255.0f; break;
            default: break;
            }
            // Replaces the pattern's factor altogether: diagonal stripes, 2 pixels out of every
            // 14, at 1.8 over a base of 1.2.
            if (m.transparent) k = 1.2f + 0.6f * ((x + y) % 14 < 2 ? 1.0f : 0.0f);
            // The top and left edges are tested first, so they win in the two corners they share
            // with the dark bottom and right edges.
            const float edge = (y < 3 || x < 3) ? 1.35f : (y >= size - 3 || x >= size - 3) ? 0.7f : 1.0f;
            const std::size_t i = static_cast<std::size_t>((y * size + x) * 4);
            px[i] = ToByte(m.color.r * k * edge);
            px[i + 1] = ToByte(m.color.g * k * edge);
            px[i + 2] = ToByte(m.color.b * k * edge);
            px[i + 3] = 255;
        }
    return px;
}

}  // namespace

// Filled in by Aim when it returns true. The object is a plain pointer without ownership, meant
// for use right away and not for keeping.
struct AimHit {
    eng::Vec3 point{0.0f};
    eng::GameObject* object = nullptr;
};

// The strings are the names the type builder receives. Renaming a member in C++ does not change
// its registered name; that takes an edit of the string too.
void Builder::Reflect(eng::TypeBuilder<Builder>& t) {
    t.Field("unBuild", &Builder::unBuild)
        .Field("menuBuild", &Builder::menuBuild)
        .Field("notSaved", &Builder::notSaved)
        .Field("notSavedBack", &Builder::notSavedBack)
        .Field("block", &Builder::block)
        .Field("wall", &Builder::wall)
        .Field("loaderT", &Builder::loaderT)
        .Field("cmapT", &Builder::cmapT)
        .Field("objCountT", &Builder::objCountT)
        .Field("Mats", &Builder::Mats)
        .Field("sMats", &Builder::sMats)
        .Field("sDemo", &Builder::sDemo)
        .Field("matNameT", &Builder::matNameT)
        .Field("codeT", &Builder::codeT)
        .Field("saved", &Builder::saved)
        .Field("backed", &Builder::backed)
        .Field("mov", &Builder::mov)
        .Field("curMat", &Builder::curMat)
        .Field("curMap", &Builder::curMap)
        .Field("maxlim", &Builder::maxlim)
        .Op("BuildStart", &Builder::BuildStart)
        .Op("SpawnBox", &Builder::SpawnBox)
        .Op("DeleteBox", &Builder::DeleteBox)
        .Op("MaterialChange", &Builder::MaterialChange)
        .Op("MapChangeWant", &Builder::MapChangeWant)
        .Op("GoMapChange", &Builder::GoMapChange)
        .Op("MapChange", &Builder::MapChange)
        .Op("SaveMap", &Builder::SaveMap)
        .Op("LoadMap", &Builder::LoadMap)
        .Op("Play", &Builder::Play)
        .Op("Back", &Builder::Back)
        .Op("Clear", &Builder::Clear)
        .Op("BuilderOff", &Builder::BuilderOff)
        .Op("BlockDead", &Builder::BlockDead)
        .Op("CopyCode", &Builder::CopyCode)
        .Op("PasteCode", &Builder::PasteCode)
        .Op("CancelConfirm", &Builder::CancelConfirm);
}

void Builder::Awake() {
    *m_cam = gameObject().GetComponent<eng::Camera>();
    // Registered before ShowMaterial below, which puts one of these picture names into the preview
    // image.
    RegisterPictures();
    // The index is also a registered field and may start outside the list, so it is brought into
    // range; an empty list gives 0.
    curMat = Mats.empty() ? 0 : std::clamp(curMat, 0, static_cast<int>(Mats.size()) - 1);
    ShowMaterial();
    // Replaces whatever value the field had. Slots run from 0 to 29.
    maxlim = 30;
}

eng::Camera* Builder::cam() const { return m_cam->Get(); }

// Covers the entries that both lists have. A name already in the atlas is skipped, so running this
// again draws nothing twice, and of two materials sharing a picture name the first supplies it.
void Builder::RegisterPictures() {
    eng::UiSystem* ui = world().GetSystem<eng::UiSystem>();
    if (!ui) return;
    eng::SpriteAtlas& atlas = ui->sprites();
    for (std::size_t i = 0; i < Mats.size() && i < sMats.size(); ++i)
        if (Mats[i] && !sMats[i].empty() && !atlas.Find(sMats[i])) atlas.Register(sMats[i], 48, 48, Swatch(*Mats[i], 48));
}

// The image and the name label are updated independently, so either may be absent from the scene.
void Builder::ShowMaterial() {
    if (curMat < 0 || curMat >= static_cast<int>(sMats.size())) return;
    if (eng::Image* img = sDemo.Get()) {
        img->sprite = sMats[static_cast<std::size_t>(curMat)];
        img->color = eng::Vec4(1.0f);
    }
    if (eng::Text* t = matNameT.Get(); t && curMat < static_cast<int>(Mats.size()) && Mats[static_cast<std::size_t>(curMat)])
        t->text = eng::TextCatalog::Tr(Mats[static_cast<std::size_t>(curMat)]->name);
}

// Slots count from 0 in the code and from 1 on screen: slot 0 of 30 shows as "1/30".
void Builder::SetCmap() {
    if (eng::Text* t = cmapT.Get()) t->text = std::to_string(curMap + 1) + "/" + std::to_string(maxlim);
}

// The label's text is itself the counter. If the label is missing or does not hold a number, the
// change is dropped; SetCount puts a number there again.
void Builder::AddToCount(int delta) {
    eng::Text* t = objCountT.Get();
    int n = 0;
    if (t && ReadInt(t->text, n)) t->text = std::to_string(n + delta);
}

void Builder::SetCount(int n) {
    if (eng::Text* t = objCountT.Get()) t->text = std::to_string(n);
}

void Builder::Show(const eng::Ref<eng::GameObject>& o, bool show) {
    if (o) o->SetActive(show);
}

// The parent is switched on as well, because an active object under an inactive parent stays
// hidden. CancelConfirm undoes both.
void Builder::ShowWithParent(const eng::Ref<eng::GameObject>& o) {
    if (!o) return;
    o->SetActive(true);
    if (eng::Transform* p = o->transform().parent()) p->gameObject().SetActive(true);
}

// Closes both questions, whichever one is open, so callers need not know which was asked.
void Builder::CancelConfirm() {
    for (const eng::Ref<eng::GameObject>* o : {&notSaved, &notSavedBack}) {
        if (!*o) continue;
        (*o)->SetActive(false);
        if (eng::Transform* p = (*o)->transform().parent()) p->gameObject().SetActive(false);
    }
}

// The label's parent is switched on with it, and HideStatus switches that parent off again; Save
// and Load use the two as a pair around their wait.
void Builder::Status(const std::string& text, bool bold) {
    eng::Text* t = loaderT.Get();
    if (!t) return;
    if (eng::Transform* p = t->transform().parent()) p->gameObject().SetActive(true);
    t->fontStyle = bold ? eng::FontStyle::Bold : eng::FontStyle::Normal;
    t->text = eng::TextCatalog::Tr(text);
}

void Builder::HideStatus() {
    if (eng::Text* t = loaderT.Get())
        if (eng::Transform* p = t->transform().parent()) p->gameObject().SetActive(false);
}

// The ray leaves the camera along its view direction, not through the mouse pointer, so the box
// acted on is the one in the centre of the view. `hit` is untouched when this returns false.
bool Builder::Aim(AimHit& hit) const {
    eng::PhysicsSystem* physics = world().GetSystem<eng::PhysicsSystem>();
    const eng::Camera* c = cam();
    if (!physics || !c) return false;
    eng::RaycastHit h;
    const eng::Transform& t = c->transform();
    if (!physics->Raycast(t.position(), t.forward(), kAimRange, h) || !h.gameObject) return false;
    hit.point = h.point;
    hit.object = h.gameObject;
    return true;
}

// Snaps x and z to even numbers and lifts y by half the box height so that the box rests on the
// surface. With h = 2, the point (3.2, 0, -1.4) gives (4, 1, -2).
eng::Vec3 Builder::GroundCell(eng::Vec3 p, float h) {
    return {2.0f * Nearest(p.x * 0.5f), Nearest(p.y + h * 0.5f), 2.0f * Nearest(p.z * 0.5f)};
}

// The cases are positions in `Mats`, so reordering that list moves the masses to other materials.
// Zero means that the prefab's own mass stays.
float Builder::MassForMaterial(int k) {
    switch (k) {
    case 3: return 2.0f;
    case 4: return 0.5f;
    case 5: return 0.25f;
    default: return 0.0f;
    }
}

// A box does not store its index; it is recovered from the name of its own material copy. A shared
// material lacks the suffix and gives -1, and of two catalogue entries with one name the first is
// found.
int Builder::MaterialIndex(const std::string& materialName) const {
    for (std::size_t i = 0; i < Mats.size(); ++i)
        if (Mats[i] && Mats[i]->name + " (Instance)" == materialName) return static_cast<int>(i);
    return -1;
}

// Gives null when the prefab is missing or could not be instantiated. An index outside the
// catalogue leaves the prefab's material on the box.
eng::GameObject* Builder::MakeBox(eng::Vec3 pos, int mat, bool loaded) {
    if (!block) return nullptr;
    eng::GameObject* box = world().Instantiate(*block, pos, eng::QuatIdentity());
    if (!box) return nullptr;
    if (auto* r = box->GetComponent<eng::MeshRenderer>(); r && mat >= 0 && mat < static_cast<int>(Mats.size())) {
        // The order matters: the copy is made from the shared material, so that must be set first.
        // Without the copy MaterialIndex would not recognise the box, and CurrentBoxes would leave
        // it out.
        r->sharedMaterial = Mats[static_cast<std::size_t>(mat)];
        (void)r->material();  // the box's own copy, named "<material> (Instance)"
    }
    if (loaded)
        if (const float m = MassForMaterial(mat); m > 0.0f)
            if (auto* rb = box->GetComponent<eng::Rigidbody>()) rb->mass = m;
    return box;
}

void Builder::BuildStart() {
    SetCmap();
    if (PauseMenu* pm = PauseMenu::PM.Get()) pm->bld = true;
    if (Mapper* m = gameObject().GetComponent<Mapper>()) m->BuildMod();
    for (eng::GameObject* go : scene().FindGameObjectsWithTag("Wall")) scene().Destroy(go);
    for (const auto& o : unBuild) Show(o, false);
    Show(menuBuild, true);
    // After Back the current slot is loaded. Otherwise slot -1 is, which brings back the build as
    // it was when Play was pressed, unsaved changes included.
    if (backed) {
        LoadMap();
    } else {
        Clear();
        StartRoutine(Load(-1));
    }
    // Back's request holds for one start; the next one returns to slot -1 unless Back sets it
    // again.
    backed = false;
}

// Two kinds of target accept a box, told apart by tag: a "Build" object, whose first child marks
// where the neighbour goes, and a "Finish" surface, where the grid decides. Anything else is
// ignored.
void Builder::SpawnBox() {
    AimHit hit;
    if (!Aim(hit)) return;
    eng::Vec3 pos;
    if (hit.object->CompareTag("Build")) {
        const auto& kids = hit.object->transform().children();
        if (kids.empty()) return;
        pos = kids.front()->position();
    } else if (hit.object->CompareTag("Finish")) {
        pos = GroundCell(hit.point, block ? block->transform().localScale().y : 1.0f);
    } else {
        return;
    }
    // A slot holds at most so many boxes within so far: a build the store could not give back is not started.
    const float lim = static_cast<float>(SavedMap::kMaxCoord);
    // Written as the negation of "within the limit", so a position that is not a number is refused
    // too; such a value fails every comparison.
    if (!(std::abs(pos.x) <= lim && std::abs(pos.y) <= lim && std::abs(pos.z) <= lim) ||
        scene().CountWithTag("Wall") >= SavedMap::kMaxBoxes) {
        Status("Limit reached", true);
        eng::DebugLog("Builder: box at ({}, {}, {}) refused: a slot holds {} boxes within ±{}", pos.x, pos.y, pos.z,
                     SavedMap::kMaxBoxes, SavedMap::kMaxCoord);
        return;
    }
    saved = false;
    // Load compares this counter before and after its wait to notice a box placed in the meantime.
    ++*m_edits;
    if (!block) return;
    eng::GameObject* box = world().Instantiate(*block, pos, eng::QuatIdentity());
    AddToCount(1);
    if (auto* r = box ? box->GetComponent<eng::MeshRenderer>() : nullptr;
        r && curMat >= 0 && curMat < static_cast<int>(Mats.size())) {
        r->sharedMaterial = Mats[static_cast<std::size_t>(curMat)];
        (void)r->material();
    }
}

// The ray may strike the box itself or one of its "Build" objects, which sit two levels below it.
// For the latter the grandparent must carry the "Wall" tag, so a "Build" object elsewhere in the
// scene removes nothing.
void Builder::DeleteBox() {
    AimHit hit;
    if (!Aim(hit)) return;
    if (hit.object->CompareTag("Wall")) {
        scene().Destroy(hit.object);
    } else if (hit.object->CompareTag("Build")) {
        eng::Transform* p = hit.object->transform().parent();
        eng::Transform* gp = p ? p->parent() : nullptr;
        if (!gp || !gp->gameObject().CompareTag("Wall")) return;
        scene().Destroy(&gp->gameObject());
    } else {
        return;
    }
    AddToCount(-1);
    saved = false;
    ++*m_edits;
}

// Wraps at both ends: with six materials, next after 5 is 0 and previous before 0 is 5. Boxes
// already placed keep their material.
void Builder::MaterialChange(bool nxt) {
    const int n = static_cast<int>(Mats.size());
    if (n == 0) return;
    curMat += nxt ? 1 : -1;
    if (curMat >= n) curMat = 0;
    if (curMat < 0) curMat = n - 1;
    ShowMaterial();
}

// With unsaved changes the wanted direction is kept in `mov` while the question is open, and
// GoMapChange carries it out.
void Builder::MapChangeWant(bool nxt) {
    if (saved) {
        MapChange(nxt);
        return;
    }
    mov = nxt;
    ShowWithParent(notSaved);
}

void Builder::GoMapChange() {
    CancelConfirm();
    MapChange(mov);
}

// Wraps around as well: with 30 slots, 29 is followed by 0 and 0 is preceded by 29. This asks
// nothing, so unsaved boxes are gone afterwards; the question belongs to MapChangeWant.
void Builder::MapChange(bool nxt) {
    if (nxt)
        curMap = curMap >= maxlim - 1 ? 0 : curMap + 1;
    else
        curMap = curMap <= 0 ? maxlim - 1 : curMap - 1;
    // LoadMap reads `curMap`, so the new number has to be in place before it runs.
    LoadMap();
    SetCmap();
}

void Builder::SaveMap() { StartRoutine(Save(curMap)); }

// The scene is emptied first because Load just adds boxes and would otherwise put the slot's build
// on top of the present one.
void Builder::LoadMap() {
    Clear();
    StartRoutine(Load(curMap));
}

void Builder::Play() {
    // The boxes must be collected for slot -1 before the loop below takes them out of the scene.
    StartRoutine(Save(-1));
    for (eng::GameObject* go : scene().FindGameObjectsWithTag("Wall")) {
        // A box already being removed gets no play-mode copy, or a deleted box would come back.
        if (go->removing()) continue;
        // Position and material are read while the box is still intact; the copy below needs both.
        const eng::Vec3 pos = go->transform().position();
        eng::MaterialPtr mat;
        if (auto* r = go->GetComponent<eng::MeshRenderer>()) mat = r->material();
        // Out of the physics world now: the play-mode box takes the same place in this frame's steps.
        go->SetActive(false);
        scene().Destroy(go);
        if (!wall) continue;
        eng::GameObject* copy = world().Instantiate(*wall, pos, eng::QuatIdentity());
        if (auto* r = copy ? copy->GetComponent<eng::MeshRenderer>() : nullptr; r && mat) r->SetMaterial(mat);
    }
    BuilderOff();
}

// The numbers are positions in `unBuild`, which BuildStart hides completely. Entry 1 and those
// from 4 on are left hidden here, so the order of that list matters.
void Builder::BuilderOff() {
    for (std::size_t i : {0u, 3u, 2u})
        if (i < unBuild.size()) Show(unBuild[i], true);
    Show(menuBuild, false);
}

// `force` is the answer to the question shown at the end: it leaves even with unsaved changes,
// which are then dropped.
void Builder::Back(bool force) {
    if (saved || force) {
        CancelConfirm();
        // Makes the next BuildStart read the current slot instead of the copy Play left in slot
        // -1.
        backed = true;
        Clear();
        BuilderOff();
        if (PauseMenu* pm = PauseMenu::PM.Get()) {
            pm->bld = false;
            pm->Maps();
        }
        return;
    }
    ShowWithParent(notSavedBack);
}

// Empties the scene and the counter but touches neither the stored slot nor `saved`.
void Builder::Clear() {
    SetCount(0);
    for (eng::GameObject* go : scene().FindGameObjectsWithTag("Wall")) scene().Destroy(go);
}

// Adjusts the counter alone: no object is removed, and the build is not marked as changed.
void Builder::BlockDead() { AddToCount(-1); }

// Reads the build from the scene for export. Objects with a Cube component and those being removed
// are left out, as are boxes without a catalogue material, since a build code needs an index of 0
// or more.
std::vector<SavedMap::Box> Builder::CurrentBoxes() {
    std::vector<SavedMap::Box> boxes;
    for (eng::GameObject* go : scene().FindGameObjectsWithTag("Wall")) {
        if (go->GetComponent<Cube>() || go->removing()) continue;
        auto* r = go->GetComponent<eng::MeshRenderer>();
        const eng::MaterialPtr m = r ? r->material() : nullptr;
        const int k = m ? MaterialIndex(m->name) : -1;
        if (k < 0) continue;
        const eng::Vec3 p = go->transform().position();
        boxes.push_back({SavedMap::RoundHalfEven(p.x), SavedMap::RoundHalfEven(p.y), SavedMap::RoundHalfEven(p.z), k});
    }
    return boxes;
}

// Everything is gathered and stored before the first wait; the rest of the routine just keeps the
// status line up for a second.
eng::Routine Builder::Save(int mapnum) {
    Status("Saving...", false);
    const std::vector<eng::GameObject*> found = scene().FindGameObjectsWithTag("Wall");
    std::string positions, materials;
    positions.reserve(found.size() * 12);
    materials.reserve(found.size() * 2);
    for (eng::GameObject* go : found) {
        if (go->GetComponent<Cube>()) continue;
        const eng::Vec3 p = go->transform().position();
        SavedMap::AppendPosition(positions, p.x, p.y, p.z);
        auto* r = go->GetComponent<eng::MeshRenderer>();
        const eng::MaterialPtr m = r ? r->material() : nullptr;
        if (const int k = m ? MaterialIndex(m->name) : -1; k >= 0) SavedMap::AppendMaterial(materials, k);
    }
    if (eng::PrefStore* prefs = world().Service<eng::PrefStore>()) {
        // One transaction for both keys: a crash never pairs the positions of one build with the
        // materials of another. Inside an open frame batch the writes join it.
        const bool own = !prefs->InBatch() && prefs->BeginFrameBatch();
        const bool ok = prefs->SetString(SavedMap::PositionKey(mapnum), positions) &&
                        prefs->SetString(SavedMap::MaterialKey(mapnum), materials);
        // A batch opened here is also closed here, even after a failed write; one that was already
        // open is left to whoever opened it.
        if (own && !prefs->CommitFrameBatch()) eng::DebugLogError("Builder: slot {} could not be stored", mapnum);
        if (!ok) eng::DebugLogError("Builder: slot {} could not be stored", mapnum);
    }
    Status("Saved", true);
    // Slot -1 is the working copy for returning from play, not one of the player's slots, so
    // writing it does not count as saving.
    if (mapnum != -1) saved = true;
    SetCount(static_cast<int>(found.size()));
    co_await eng::WaitRealSeconds{kSaveShow};
    HideStatus();
    co_await eng::WaitNextFrame{};
}

// Expects an empty scene, which LoadMap and BuildStart provide through Clear. A slot with no
// stored key is treated as an empty build, not as an error.
eng::Routine Builder::Load(int mapnum) {
    Status("Loading...", false);
    eng::PrefStore* prefs = world().Service<eng::PrefStore>();
    const std::string key = SavedMap::PositionKey(mapnum);
    bool refused = false;
    if (prefs && prefs->HasKey(key)) {
        // The catalogue size goes along so that material indices can be checked against it.
        const SavedMap::ReadResult r = SavedMap::Read(prefs->GetString(key),
                                                      prefs->GetString(SavedMap::MaterialKey(mapnum)),
                                                      static_cast<int>(Mats.size()));
        // No box is made from a refused slot; the scene stays empty and the counter shows 0.
        if (!r.ok) {
            refused = true;
            eng::DebugLogWarning("Builder: slot {} refused: {}", mapnum, r.reason);
            SetCount(0);
        } else {
            if (r.substituted > 0)
                eng::DebugLogWarning("Builder: slot {}: {} boxes without a catalogue material got material 0", mapnum,
                             r.substituted);
            for (const SavedMap::Box& b : r.boxes)
                MakeBox(eng::Vec3(static_cast<float>(b.x), static_cast<float>(b.y), static_cast<float>(b.z)), b.mat, true);
            // The counter shows the boxes made; with a short material string the entries would undercount.
            SetCount(static_cast<int>(r.boxes.size()));
        }
    } else {
        SetCount(0);
    }
    if (refused)
        Status(eng::TextCatalog::Tr("Slot {0} is damaged", {std::to_string(mapnum + 1)}), true);
    else
        Status("Loaded", true);
    // A box placed or removed while the status shows makes the build differ from its slot again; it
    // must not be marked saved (leaving would then lose it without asking).
    const int edits = *m_edits;
    // The message about a damaged slot stays for 2.5 seconds instead of 0.4, long enough to be
    // read.
    co_await eng::WaitRealSeconds{refused ? kCodeShow : kLoadShow};
    HideStatus();
    // If the counter was 7 before the wait and a box was placed meanwhile, it is now 8 and `saved`
    // stays false.
    if (mapnum != -1 && *m_edits == edits) saved = true;
    co_await eng::WaitNextFrame{};
}

// Encodes what stands in the scene now, whether or not it has been saved to a slot.
std::string Builder::ExportCode() { return BuildCode::Encode(CurrentBoxes()); }

// The code is decoded completely before anything is written, so a refused one leaves the slot and
// the scene as they were. An accepted one overwrites the current slot. `message` is set on every
// path, success included.
bool Builder::ImportCode(const std::string& code, std::string& message) {
    const BuildCode::DecodeResult r = BuildCode::Decode(code, static_cast<int>(Mats.size()));
    if (!r.ok()) {
        message = eng::TextCatalog::Tr(r.message, r.args);
        // The log gets the English sentence, while the player's message above goes through the
        // text catalogue.
        eng::DebugLog("Builder: build code refused: {}", r.Sentence());
        return false;
    }
    const SavedMap::Strings s = SavedMap::Write(r.boxes);
    eng::PrefStore* prefs = world().Service<eng::PrefStore>();
    if (!prefs) {
        message = eng::TextCatalog::Tr("There is no store to keep the build in");
        return false;
    }
    const bool own = !prefs->InBatch() && prefs->BeginFrameBatch();
    bool ok = prefs->SetString(SavedMap::PositionKey(curMap), s.positions) &&
              prefs->SetString(SavedMap::MaterialKey(curMap), s.materials);
    // The commit stands first in the expression so that it runs even when a write has failed.
    if (own) ok = prefs->CommitFrameBatch() && ok;
    if (!ok) {
        message = eng::TextCatalog::Tr("The build could not be stored");
        return false;
    }
    // The boxes reach the scene through the store, by the same path as any slot, so this has to
    // follow the writes.
    LoadMap();
    message = eng::TextCatalog::Tr("Imported {0} boxes into slot {1}", {std::to_string(r.boxes.size()), std::to_string(curMap + 1)});
    return true;
}

// A single box with material 0 at the origin makes 8 bytes, thus 11 characters after the 6 of the
// tag, and the message reports 17. It goes to the code label, or to the status line if there is
// none.
void Builder::CopyCode() {
    const std::string code = ExportCode();
    if (eng::UiSystem* ui = world().GetSystem<eng::UiSystem>()) ui->SetClipboard(code);
    const std::string msg = eng::TextCatalog::Tr("Build code copied ({0} characters)", {std::to_string(code.size())});
    if (eng::Text* t = codeT.Get()) t->text = msg;
    else Status(msg, false);
}

// Without a UI system the text stays empty, and Decode answers that there is nothing to import.
// The return value is not needed, as the message tells the outcome either way.
void Builder::PasteCode() {
    std::string text;
    if (eng::UiSystem* ui = world().GetSystem<eng::UiSystem>()) text = ui->GetClipboard();
    std::string message;
    ImportCode(text, message);
    if (eng::Text* t = codeT.Get()) t->text = message;
    else Status(message, true);
}

bool Builder::OverControl(eng::Vec2 screen) const {
    const eng::UiSystem* ui = world().GetSystem<eng::UiSystem>();
    if (!ui) return false;
    // The full-screen look area and the sticks take every press too; only the controls (and the
    // builder's own panel, its confirmations included) keep a click from placing or removing.
    for (const eng::RaycastResult& r : ui->RaycastAll(screen)) {
        eng::GameObject* go = r.gameObject.Get();
        if (!go) continue;
        // Parents are searched too, because the topmost hit may be a label or picture inside a
        // button.
        if (go->GetComponentInParent<eng::Selectable>()) return true;
        if (menuBuild && go->transform().IsChildOf(menuBuild->transform())) return true;
    }
    return false;
}

// Works just while the builder's menu is visible. During text entry it does nothing, so typing X,
// C or Z does not remove a box or switch the material.
void Builder::Update() {
    if (!menuBuild || !menuBuild->activeInHierarchy()) return;
    eng::InputSystem* input = world().GetSystem<eng::InputSystem>();
    if (!input || input->textInputActive()) return;
    const double now = world().time.realtimeSinceStartup;
    // A click is a press and a release close together without a drag; dragging looks around.
    const auto clicked = [&](int button) {
        // The press is recorded wherever it happens; whether it counts is decided on release. This
        // has to run every frame for each button, or a later release would be measured against an
        // old press.
        if (input->GetMouseButtonDown(button)) {
            m_press->at(static_cast<std::size_t>(button)) = input->mousePosition();
            m_pressTime->at(static_cast<std::size_t>(button)) = now;
        }
        if (!input->GetMouseButtonUp(button)) return false;
        // Moving 3 pixels across and 2 down adds up to 5 and is still a click; 3 and 3 make 6,
        // which is a drag.
        const eng::Vec2 d = input->mousePosition() - m_press->at(static_cast<std::size_t>(button));
        return now - m_pressTime->at(static_cast<std::size_t>(button)) < kClickSeconds &&
               std::abs(d.x) + std::abs(d.y) < kClickPixels && !OverControl(input->mousePosition());
    };
    if (clicked(0)) SpawnBox();
    if (clicked(1)) DeleteBox();
    // The keys need no click test and remove whatever the camera faces, even while the pointer
    // rests on a control.
    if (input->GetKeyDown(eng::Key::X) || input->GetKeyDown(eng::Key::Delete)) DeleteBox();
    const float wheel = input->mouseScrollDelta().y;
    if (wheel > 0.0f || input->GetKeyDown(eng::Key::C)) MaterialChange(true);
    if (wheel < 0.0f || input->GetKeyDown(eng::Key::Z)) MaterialChange(false);
}
