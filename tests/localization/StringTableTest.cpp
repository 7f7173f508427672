// The string table against the content and the code: every text a layout or scene shows, and every
// text the code translates, has an entry in all eight languages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "localization/LocalizationConsole.h"
#include "platform/ui/TextCatalog.h"

namespace {

namespace fs = std::filesystem;
const fs::path kRoot = RUBBLE_SOURCE_DIR;

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class StringTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(eng::TextCatalog::Load(nlohmann::json::parse(ReadAll(kRoot / "assets/localization/strings.json")), error))
            << error;
    }
    void TearDown() override { eng::TextCatalog::Clear(); }

    /// Texts that a player sees without a translation in some language, with the reason.
    static std::vector<std::string> Untranslated(const std::string& text) {
        std::vector<std::string> out;
        if (NeedsNoTranslation(text)) return out;
        const std::vector<std::string>* row = eng::TextCatalog::Row(text);
        if (!row) return {"no entry"};
        for (int i = 0; i < eng::TextCatalog::kLanguages; ++i)
            if ((*row)[static_cast<std::size_t>(i)].empty()) out.push_back("language " + std::to_string(i) + " empty");
        return out;
    }
};

void CollectTexts(const nlohmann::json& j, std::vector<std::string>& out) {
    if (j.is_object()) {
        if (j.value("type", std::string()) == "Text" && j.contains("text") && j["text"].is_string())
            out.push_back(j["text"].get<std::string>());
        for (const auto& [k, v] : j.items()) CollectTexts(v, out);
    } else if (j.is_array()) {
        for (const auto& v : j) CollectTexts(v, out);
    }
}

// Runs over every layout and scene file there is, so texts added later are caught too.
TEST_F(StringTableTest, EveryTextOfEveryLayoutAndSceneHasAllLanguages) {
    int files = 0, texts = 0;
    for (const char* dir : {"assets/ui", "assets/scenes", "assets/maps", "assets/weapons", "assets/builder"}) {
        if (!fs::exists(kRoot / dir)) continue;
        for (const auto& e : fs::recursive_directory_iterator(kRoot / dir)) {
            if (e.path().extension() != ".json") continue;
            ++files;
            std::vector<std::string> found;
            CollectTexts(nlohmann::json::parse(ReadAll(e.path())), found);
            for (const std::string& t : found) {
                ++texts;
                for (const std::string& why : Untranslated(t))
                    ADD_FAILURE() << fs::relative(e.path(), kRoot).string() << ": \"" << t << "\": " << why;
            }
        }
    }
    EXPECT_GT(files, 5);
    EXPECT_GT(texts, 150);
}

// Texts the code shows go through TextCatalog::Tr with a literal base text.
TEST_F(StringTableTest, EveryTextTheCodeTranslatesHasAllLanguages) {
    const std::regex call(R"re(TextCatalog::Tr\(\s*"((?:[^"\\]|\\.)*)")re");
    const std::regex choice(R"re(TextCatalog::Tr\([^;]*\?\s*"([^"]*)"\s*:\s*"([^"]*)")re");
    std::set<std::string> bases;
    for (const auto& e : fs::recursive_directory_iterator(kRoot / "src")) {
        if (e.path().extension() != ".cpp") continue;
        const std::string src = ReadAll(e.path());
        for (std::sregex_iterator it(src.begin(), src.end(), call), end; it != end; ++it) bases.insert((*it)[1]);
        for (std::sregex_iterator it(src.begin(), src.end(), choice), end; it != end; ++it) {
            bases.insert((*it)[1]);
            bases.insert((*it)[2]);
        }
    }
    EXPECT_GT(bases.size(), 8u);
    for (const std::string& b : bases)
        for (const std::string& why : Untranslated(b)) ADD_FAILURE() << "\"" << b << "\": " << why;
    // Quality levels, which the code names.
    for (const char* name : {"Low", "Medium", "High"}) EXPECT_TRUE(Untranslated(name).empty()) << name;
}

// Texts the code puts on screen without a literal Tr call: every literal in a statement that sets a
// text, a photo-mode or builder message, or a build-code refusal (which the builder translates) must
// have a row, so a sentence written straight into a text is caught.
TEST_F(StringTableTest, EveryLiteralTheCodeShowsHasAllLanguages) {
    const std::regex shown(R"re((?:\btext\s*=(?!=)|\bmessage\s*=(?!=)|\bSetMessage\s*\(|\bStatus\s*\(|\bFail\s*\()([^;]*);)re");
    const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
    std::set<std::string> texts;
    for (const auto& e : fs::recursive_directory_iterator(kRoot / "src")) {
        if (e.path().extension() != ".cpp") continue;
        if (fs::relative(e.path(), kRoot / "src").begin()->string() == "platform") continue;  // no texts of its own
        const std::string src = ReadAll(e.path());
        for (std::sregex_iterator it(src.begin(), src.end(), shown), end; it != end; ++it) {
            const std::string stmt = (*it)[1];
            for (std::sregex_iterator l(stmt.begin(), stmt.end(), literal); l != end; ++l) texts.insert((*l)[1]);
        }
    }
    EXPECT_GT(texts.size(), 10u);
    for (const std::string& t : texts)
        for (const std::string& why : Untranslated(t)) ADD_FAILURE() << "\"" << t << "\": " << why;
}

void CollectNames(const nlohmann::json& j, std::vector<std::string>& out) {
    if (j.is_object()) {
        for (const auto& [k, v] : j.items()) {
            if ((k == "packName" || k == "Mats") && (v.is_string() || v.is_array())) {
                if (v.is_string()) out.push_back(v.get<std::string>());
                for (const auto& e : v.is_array() ? v : nlohmann::json::array())
                    if (e.is_string()) out.push_back(e.get<std::string>());
            }
            CollectNames(v, out);
        }
    } else if (j.is_array()) {
        for (const auto& v : j) CollectNames(v, out);
    }
}

// Names the code shows from content: weapon and map pack names, builder materials, map names.
TEST_F(StringTableTest, EveryNameTheCodeShowsFromContentHasAllLanguages) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(kRoot / "assets")) {
        if (e.path().extension() != ".json" || e.path().parent_path().filename() == "localization") continue;
        const nlohmann::json doc = nlohmann::json::parse(ReadAll(e.path()));
        CollectNames(doc, names);
        if (e.path().filename() == "index.json" && doc.contains("maps") && doc["maps"].is_array())
            for (const auto& m : doc["maps"])
                if (m.is_object() && m.contains("name") && m["name"].is_string()) names.push_back(m["name"].get<std::string>());
    }
    EXPECT_GT(names.size(), 20u);
    for (const std::string& n : names)
        for (const std::string& why : Untranslated(n)) ADD_FAILURE() << "\"" << n << "\": " << why;
}

TEST_F(StringTableTest, PlaceholdersAgreeInEveryLanguage) {
    const std::regex mark(R"(\{\d\})");
    for (const std::string& key : eng::TextCatalog::Keys()) {
        auto marks = [&](const std::string& s) {
            std::multiset<std::string> m;
            for (std::sregex_iterator it(s.begin(), s.end(), mark), end; it != end; ++it) m.insert(it->str());
            return m;
        };
        for (const std::string& e : *eng::TextCatalog::Row(key)) EXPECT_EQ(marks(e), marks(key)) << key << " / " << e;
    }
}

TEST(TextCatalogTest, MalformedTablesAreRefusedAndTheOldOneKept) {
    std::string error;
    ASSERT_TRUE(eng::TextCatalog::Load({{"strings", {{"Play", {"Play", "Играть", "", "", "", "", "", ""}}}}}, error));
    const nlohmann::json bad[] = {
        nlohmann::json::array(),
        {{"strings", {{"Quit", {"Quit", "Выход"}}}}},
        {{"strings", {{"Quit", {"Exit", "", "", "", "", "", "", ""}}}}},
        {{"strings", {{"Quit", {"Quit", 3, "", "", "", "", "", ""}}}}},
        {{"strings", nlohmann::json::object()}, {"multilang", "Rubble"}},
    };
    for (const auto& doc : bad) {
        error.clear();
        EXPECT_FALSE(eng::TextCatalog::Load(doc, error)) << doc.dump();
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(eng::TextCatalog::Has("Play"));
    }
    eng::TextCatalog::SetLanguage(1);
    EXPECT_EQ(eng::TextCatalog::Tr("Play"), "Играть");
    EXPECT_EQ(eng::TextCatalog::Tr("Quit"), "Quit") << "code-set texts without a row show their base";
    eng::TextCatalog::SetLanguage(2);
    EXPECT_EQ(eng::TextCatalog::Tr("Play"), "Play") << "an empty entry shows the base";
    EXPECT_EQ(eng::TextCatalog::Retranslate("Играть", 0), "Play");
    EXPECT_EQ(eng::TextCatalog::Retranslate("Играть", 2), "");
    eng::TextCatalog::SetLanguage(0);
    eng::TextCatalog::Clear();
}

// Rows may share a translation: Japanese shows 発射 for both "FIRE" and "FIRED". A text the code set
// through the table goes back to its own row when the language changes (it used to come back as the
// first row holding 発射, "FIRE").
TEST(TextCatalogTest, ASharedTranslationGoesBackToTheRowItCameFrom) {
    std::string error;
    ASSERT_TRUE(eng::TextCatalog::Load({{"strings",
                                         {{"FIRE", {"FIRE", "ОГОНЬ", "FEUER", "TIR", "DISPARAR", "DISPARAR", "発射", "开火"}},
                                          {"FIRED", {"FIRED", "ВЫСТРЕЛ", "GEFEUERT", "TIRÉ", "DISPARADO", "DISPARADO", "発射", "发射"}}}}},
                                        error))
        << error;
    eng::TextCatalog::SetLanguage(6);
    const std::string shown = eng::TextCatalog::Tr("FIRED");
    EXPECT_EQ(shown, "\xE7\x99\xBA\xE5\xB0\x84");
    EXPECT_EQ(eng::TextCatalog::Retranslate(shown, 0), "FIRED");
    EXPECT_EQ(eng::TextCatalog::Retranslate("FIRED", 7), "\xE5\x8F\x91\xE5\xB0\x84");
    EXPECT_EQ(eng::TextCatalog::Retranslate("\xE5\x8F\x91\xE5\xB0\x84", 1), "ВЫСТРЕЛ") << "through every later change";
    eng::TextCatalog::Tr("FIRE");
    EXPECT_EQ(eng::TextCatalog::Retranslate(shown, 0), "FIRE") << "the text given last decides";
    EXPECT_EQ(eng::TextCatalog::Retranslate("TIR", 0), "FIRE") << "a text never given goes through its row";
    eng::TextCatalog::SetLanguage(0);
    eng::TextCatalog::Clear();
}

}  // namespace
