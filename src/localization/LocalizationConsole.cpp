/*
 * Looks for texts that lack translations or do not fit their rectangles, and offers both searches
 * and the authoring controller as console commands answering in JSON. FindOverflows writes each
 * translation into the live text component, lets CheckFit measure the resulting layout, and
 * finally puts the shown string back. FindMissingTranslations only reads the scene. Requests that
 * fail one of the explicit checks get "ok" false with an error text.
 */
#include "localization/LocalizationConsole.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "localization/LanguageController.h"
#include "localization/TextLanguage.h"
#include "platform/automation/AutomationConsole.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextCatalog.h"

// Works on bytes: in UTF-8 those from 0x80 up belong to characters outside ASCII, and each counts
// as a letter. "12:30" therefore needs no translation, while a Cyrillic word does unless the table
// lists it as multilang.
bool NeedsNoTranslation(const std::string& text) {
    bool letters = false;
    for (unsigned char c : text)
        if (c >= 0x80 || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) letters = true;
    return !letters || eng::TextCatalog::IsMultilang(text);
}

std::vector<MissingTranslation> FindMissingTranslations(eng::Scene& scene) {
    std::vector<MissingTranslation> out;
    for (eng::Text* text : scene.FindObjectsOfType<eng::Text>(true)) {
        const TextLanguage* tl = text->gameObject().GetComponent<TextLanguage>();
        if (tl && tl->multilang) continue;
        // Entry 0 is the base text whichever language is on screen, so the result does not depend
        // on the current language when the text has its own list.
        const std::string base = tl && !tl->LanguageText.empty() ? tl->LanguageText[0] : text->text;
        if (NeedsNoTranslation(base)) continue;
        // Without translations of its own a text shown from the table (set by code) follows the table.
        const std::vector<std::string>* row = tl ? nullptr : eng::TextCatalog::Row(base);
        MissingTranslation m{text->gameObject().name, base, {}};
        // A text with neither a component nor a table row is reported for every language index.
        // With a component, its list alone decides: three filled entries leave index 3 and all
        // later ones missing.
        for (int i = 0; i < eng::TextCatalog::kLanguages; ++i)
            if (row ? (*row)[static_cast<std::size_t>(i)].empty()
                    : (!tl || i >= static_cast<int>(tl->LanguageText.size()) || tl->LanguageText[static_cast<std::size_t>(i)].empty()))
                m.languages.push_back(i);
        if (!m.languages.empty()) out.push_back(std::move(m));
    }
    return out;
}

namespace {

// Climbs from the object to its topmost parent and puts each name in front, giving a form such as
// "Menu/Panel/Label".
std::string PathOf(const eng::GameObject& go) {
    std::string path = go.name;
    for (const eng::Transform* t = go.transform().parent(); t; t = t->parent()) path = t->gameObject().name + "/" + path;
    return path;
}

// Measures the text as it stands and appends at most one finding. `language` is only copied into
// that finding and does not choose a string, so the caller must have set the text beforehand.
void CheckFit(eng::Text& text, int language, std::vector<TextOverflow>& out) {
    const eng::RectTransform* rt = text.rectTransform();
    if (!rt || text.text.empty() || !text.canvas()) return;
    // A canvas that is not shown yet gets the screen's size only when it is: give it that size now.
    eng::Canvas* root = text.canvas()->rootCanvas();
    if (root && !root->gameObject().activeInHierarchy())
        if (eng::UiSystem* ui = text.world().GetSystem<eng::UiSystem>())
            if (auto* rrt = root->gameObject().GetComponent<eng::RectTransform>()) {
                const auto* scaler = root->gameObject().GetComponent<eng::CanvasScaler>();
                // Turns screen pixels into canvas units: a screen 1920 wide with a scale factor of
                // 1.5 gives a root 1280 units wide.
                const float scale = scaler ? scaler->ComputeScaleFactor(ui->screenSize()) : 1.0f;
                const eng::Vec2 size = ui->screenSize() / scale;
                if (rrt->sizeDelta() != size) rrt->SetSizeDelta(size);
            }
    // Has to be read after the root's size is set, since a rectangle anchored to its parents can
    // change with it.
    const eng::Rect r = rt->rect();
    const eng::TextLayoutResult& lay = text.Layout();
    constexpr float kSlack = 0.5f;
    float widest = 0.0f;
    for (const eng::LaidLine& line : lay.lines) widest = std::max(widest, line.width);
    // With horizontal overflow the preferred width counts as well, if it exceeds the widest laid
    // line.
    widest = std::max(widest, text.horizontalOverflow == eng::HorizontalWrapMode::Overflow ? lay.preferredWidth : 0.0f);
    // Ink past the rectangle's sides is cut by any mask that fits the rectangle (a button's edge).
    // A glyph's bitmap has a pixel of padding and some letters overhang by design (the hook of a
    // "J"): up to a pixel and a half plus an eighth of the size counts as inside.
    const float ppu = text.canvas()->rootCanvas()->scaleFactor();
    // At a scale factor of 2 and a font size of 16 this allows 1.5 / 2 + 0.125 * 16 = 2.75 units.
    // The lower bound on the factor prevents a division by zero.
    const float inkSlack = 1.5f / std::max(ppu, 1e-3f) + 0.125f * static_cast<float>(lay.fontSize);
    // Ends as the largest overhang on the left or right, or 0 when all glyphs lie between the
    // sides.
    float inkOut = 0.0f;
    for (const eng::LaidGlyph& g : lay.glyphs)
        inkOut = std::max({inkOut, r.x - g.rect.x, g.rect.xMax() - r.xMax()});
    // A label on a control's own background (a button) keeps a margin from the background's sides, or
    // its outer letters sit on the rounded edge and look cut off.
    float edgeRoom = 1e9f;
    // Only a direct parent with a visible image that takes raycasts counts as a control's
    // background. In other cases edgeRoom keeps its huge starting value and the margin check below
    // cannot trigger.
    if (const eng::Transform* parent = rt->transform().parent())
        if (const auto* bg = parent->gameObject().GetComponent<eng::Image>();
            bg && bg->raycastTarget && bg->color.a > 0.0f && r.width > 0.0f && !lay.lines.empty())
            if (const auto* prt = parent->gameObject().GetComponent<eng::RectTransform>()) {
                // The label and its background have separate local coordinates, so their sides are
                // compared in world space; corners 1 and 2 supply the left and right x.
                const auto own = rt->GetWorldCorners(), back = prt->GetWorldCorners();
                const float unit = (own[2].x - own[1].x) / r.width;  // world length of one canvas unit
                // The gaps are divided by this length, so a label scaled to zero width or mirrored
                // is left out.
                if (unit > 0.0f)
                    for (const eng::LaidLine& line : lay.lines) {
                        if (line.width <= 0.0f) continue;
                        // Shifts the line from the rectangle's left side and scales it to world
                        // length; the gaps are then divided back into canvas units. With a unit of
                        // 0.01, a world gap of 0.02 is 2 units, which is under kEdgeRoom and gets
                        // reported.
                        const float left = own[1].x + (line.left - r.x) * unit, right = left + line.width * unit;
                        edgeRoom = std::min({edgeRoom, (left - back[1].x) / unit, (back[2].x - right) / unit});
                    }
            }
    constexpr float kEdgeRoom = 3.0f;
    std::string reason;
    // The order sets the priority: only the first reason that applies is reported, so a line that
    // is too wide hides a missing glyph in the reason, though the counts still show it.
    if (widest > r.width + kSlack) reason = "a line is wider than its rectangle";
    else if (text.verticalOverflow == eng::VerticalWrapMode::Truncate && lay.preferredHeight > r.height + kSlack)
        reason = "lines are cut off at the bottom";
    else if (lay.brokenWords > 0) reason = "a word is broken across lines";
    else if (inkOut > inkSlack) reason = "letters reach past the rectangle's side";
    else if (edgeRoom < kEdgeRoom - 0.01f) reason = "the text runs to the edge of its button";
    else if (lay.missingGlyphs > 0) reason = "characters without a glyph";
    if (!reason.empty())
        out.push_back({text.gameObject().name, text.text, language, widest, lay.preferredHeight, r.width, r.height,
                       lay.missingGlyphs, lay.brokenWords, reason, PathOf(text.gameObject())});
}

// Where names repeat, the first match in the scene's list wins; objects already being removed are
// passed over.
eng::GameObject* FindAny(eng::Scene& scene, const std::string& name) {
    for (const auto& go : scene.objects())
        if (go->name == name && !go->removing()) return go.get();
    return nullptr;
}

}  // namespace

// One text can yield several findings, one for each language in which it does not fit.
std::vector<TextOverflow> FindOverflows(eng::Scene& scene, const std::vector<int>& languages, bool shownOnly) {
    std::vector<TextOverflow> out;
    for (eng::Text* text : scene.FindObjectsOfType<eng::Text>(!shownOnly)) {
        if (shownOnly && !text->gameObject().activeInHierarchy()) continue;
        const TextLanguage* tl = text->gameObject().GetComponent<TextLanguage>();
        // Without a list to switch through, the text is checked once as it stands, and -1 marks
        // the finding as belonging to no particular language.
        if (!tl || tl->multilang || tl->LanguageText.empty()) {
            CheckFit(*text, -1, out);
            continue;
        }
        const std::string shown = text->text;
        for (int lang : languages) {
            // An index beyond the list falls back to the last entry: with three entries, language
            // 5 measures entry 2, while the finding still says 5.
            const int i = std::clamp(lang, 0, static_cast<int>(tl->LanguageText.size()) - 1);
            if (tl->LanguageText[static_cast<std::size_t>(i)].empty()) continue;
            text->text = tl->LanguageText[static_cast<std::size_t>(i)];
            CheckFit(*text, lang, out);
        }
        text->text = shown;
    }
    return out;
}

// The handlers keep a reference to `world` and ask for its scene at each request, so the world
// must outlive them, but a changed scene is picked up.
void AddLocalizationCommands(eng::AutomationConsole& console, eng::World& world) {
    // The authoring operations without an editor: the controller is added to the named object on first
    // use; "buffer" and "multilang" write the edit buffer before the operation runs.
    console.AddCommand("lang.author", [&world](const nlohmann::json& req) -> nlohmann::json {
        if (!req.contains("object") || !req["object"].is_string())
            return {{"ok", false}, {"error", "\"lang.author\" needs the \"object\" whose texts are edited"}};
        const std::string op = req.value("op", std::string());
        // Checked before the object is looked up, so an unknown operation never adds a controller.
        if (op != "SwapAll" && op != "Refresh" && op != "SetText")
            return {{"ok", false}, {"error", "\"op\" must be SwapAll, Refresh or SetText"}};
        eng::GameObject* go = FindAny(world.scene(), req["object"].get<std::string>());
        if (!go) return {{"ok", false}, {"error", "no object named " + req["object"].get<std::string>()}};
        auto* lc = go->GetComponent<LanguageController>();
        if (!lc) lc = go->AddComponent<LanguageController>();
        // Set before the operation runs, because SwapAll hands mainFont to the texts it collects.
        if (req.contains("font") && req["font"].is_string()) lc->mainFont = req["font"].get<std::string>();
        if (req.contains("buffer")) {
            if (!req["buffer"].is_array() || req["buffer"].size() > 64)
                return {{"ok", false}, {"error", "\"buffer\" must be a list of at most 64 texts"}};
            for (std::size_t i = 0; i < req["buffer"].size(); ++i) {
                if (!req["buffer"][i].is_string()) return {{"ok", false}, {"error", "\"buffer\" entries must be texts"}};
                // A list shorter than the buffer replaces only the first slots and leaves the
                // others as they were.
                if (i >= lc->langTranslation.size()) lc->langTranslation.resize(i + 1);
                lc->langTranslation[i] = req["buffer"][i].get<std::string>();
            }
        }
        // This matters to SetText, which copies the flag into the text; Refresh overwrites it with
        // the current text's own.
        if (req.contains("multilang") && req["multilang"].is_boolean()) lc->multilangtxt = req["multilang"].get<bool>();
        if (op == "SwapAll") lc->SwapAll();
        else if (op == "Refresh") lc->Refresh();
        else lc->SetText();
        // SetText has already moved on by now, so its reply describes the next text and that
        // text's buffer, not the one just stored.
        eng::GameObject* cur = lc->curGo.Get();
        return {{"ok", true}, {"texts", lc->langs.size()}, {"curtxt", lc->curtxt},
                {"curGo", cur ? cur->name : std::string()}, {"buffer", lc->langTranslation},
                {"multilang", lc->multilangtxt}};
    });
    // Texts that do not fit their rectangles at the current screen size, in every language (or those
    // given as "languages"); with "shown" only those on screens shown now, which are laid out for
    // this screen size (hidden pages keep the placement they had when last shown).
    console.AddCommand("lang.overflow", [&world](const nlohmann::json& req) -> nlohmann::json {
        std::vector<int> langs;
        if (req.contains("languages")) {
            if (!req["languages"].is_array()) return {{"ok", false}, {"error", "\"languages\" must be a list of indices"}};
            for (const auto& l : req["languages"]) {
                // FindOverflows would clamp an index that is out of range and measure another
                // entry, so it is refused here.
                if (!l.is_number_integer() || l.get<int>() < 0 || l.get<int>() >= eng::TextCatalog::kLanguages)
                    return {{"ok", false}, {"error", "language indices run from 0 to 7"}};
                langs.push_back(l.get<int>());
            }
        } else {
            for (int i = 0; i < eng::TextCatalog::kLanguages; ++i) langs.push_back(i);
        }
        nlohmann::json list = nlohmann::json::array();
        // The type is tested first because value() throws when the stored JSON value cannot be
        // converted to a bool.
        if (req.contains("shown") && !req["shown"].is_boolean()) return {{"ok", false}, {"error", "\"shown\" must be true or false"}};
        for (const TextOverflow& o : FindOverflows(world.scene(), langs, req.value("shown", false)))
            list.push_back({{"object", o.object}, {"text", o.text}, {"language", o.language}, {"width", o.width},
                            {"height", o.height}, {"rectWidth", o.rectWidth}, {"rectHeight", o.rectHeight},
                            {"missingGlyphs", o.missingGlyphs}, {"brokenWords", o.brokenWords},
                            {"path", o.path}, {"reason", o.reason}});
        return {{"ok", true}, {"count", list.size()}, {"overflows", list}};
    });
    // What the texts on the objects with a given name show (inactive ones too), for scripted checks.
    console.AddCommand("lang.shown", [&world](const nlohmann::json& req) -> nlohmann::json {
        if (!req.contains("object") || !req["object"].is_string())
            return {{"ok", false}, {"error", "\"lang.shown\" needs an \"object\" name"}};
        const std::string name = req["object"].get<std::string>();
        nlohmann::json texts = nlohmann::json::array();
        // Several objects may share the name, so the reply is a list; an unknown name gives an
        // empty one with "ok" still true.
        for (eng::Text* t : world.scene().FindObjectsOfType<eng::Text>(true))
            if (t->gameObject().name == name) texts.push_back(t->text);
        return {{"ok", true}, {"texts", texts}};
    });
    console.AddCommand("lang.missing", [&world](const nlohmann::json&) -> nlohmann::json {
        nlohmann::json list = nlohmann::json::array();
        for (const MissingTranslation& m : FindMissingTranslations(world.scene()))
            list.push_back({{"object", m.object}, {"text", m.text}, {"languages", m.languages}});
        return {{"ok", true}, {"count", list.size()}, {"missing", list}};
    });
}
