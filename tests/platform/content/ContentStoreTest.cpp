// Scenes and templates from JSON, reference resolution, content errors, materials.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/content/ContentStore.h"
#include "platform/core/Reflect.h"

namespace {

// Runs eng::ContentStore against real files. The fixture makes a temporary folder, registers it as
// a content root, loads two materials and writes one template; the tests write scene files beside
// it and load them by their position in the build list. Fuse is the component those files name,
// with fields for a number, a flag, object references and a material, plus a count of its
// wake-ups. Its type has to be registered before any JSON names it, which a namespace-scope object
// does ahead of the tests. Results are read back from the loaded components or from the error
// text.
class Fuse : public eng::Component {
public:
    float seconds = 3;
    bool armed = false;
    // target and spawn share one C++ type. The JSON form decides where each points: a "ref" names
    // an id in the same file, a "template" names a template file.
    eng::Ref<eng::GameObject> target;
    eng::Ref<eng::GameObject> spawn;
    eng::MaterialPtr paint;
    // Left out of Reflect, so it is no content field; only Awake changes it.
    int woke = 0;
    void Awake() override { ++woke; }
    // The names given here are the JSON keys, and they also end the error paths, as in
    // objects[0].components[0].seconds.
    static void Reflect(eng::TypeBuilder<Fuse>& t) {
        t.Field("seconds", &Fuse::seconds)
            .Field("armed", &Fuse::armed)
            .Field("target", &Fuse::target)
            .Field("spawn", &Fuse::spawn)
            .Field("paint", &Fuse::paint);
    }
};

struct Registered {
    Registered() { eng::TypeRegistry::Instance().Add<Fuse>("ContentFuse"); }
};
// Constructed during static initialization, so the type name is known before the first test reads
// a file.
const Registered kRegistered;

namespace fs = std::filesystem;

class ContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test name gives each test of this fixture its own folder; the seed by itself is
        // shared by the tests of one pass.
        dir = fs::temp_directory_path() / ("rubble-content-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                           "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Has to come before the first Write, because an ofstream does not create missing folders.
        // One call makes both levels.
        fs::create_directories(dir / "templates");
        store.AddRoot(dir.string());
        std::string err;
        // Materials go in before content that names them is loaded: an unknown name is an error,
        // as the "Lava" case below shows.
        ASSERT_TRUE(store.materials().LoadJson(
            eng::Json::parse(R"({"materials":[{"name":"Glass","color":[0.6,0.8,1,0.3],"transparent":true},
                                             {"name":"Stone","pattern":"concrete"}]})"),
            err))
            << err;
        // The child's target names the child's own id, so a copy that kept the reference unchanged
        // would point back into the template.
        Write("templates/charge.json",
              R"({"name":"Charge","tag":"Rocket","components":[{"type":"ContentFuse","seconds":2,"paint":"Stone"}],
                  "children":[{"id":"c","name":"Core","position":[0,0.5,0],
                               "components":[{"type":"ContentFuse","target":{"ref":"c"}}]}]})");
    }
    void TearDown() override { fs::remove_all(dir); }
    // The temporary stream closes at the end of the statement, so the text is on file before the
    // next line loads it. An existing file is replaced, which the error test relies on.
    void Write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }

    fs::path dir;
    eng::World world;
    // Built from world, so it must stay declared after it: members are constructed in this order
    // and destroyed in reverse.
    eng::ContentStore store{world};
};

TEST_F(ContentTest, SceneWithReferencesTemplatesAndInstancesLoadsAndWakesOnce) {
    store.SetBuildList({"scene.json"});
    store.InstallSceneLoader();
    // Covers three ways to reach an object: by id within the file, by template reference, and as a
    // placed instance. Template names carry no ".json" here.
    Write("scene.json", R"({"name":"Test","objects":[
        {"id":"ground","name":"Ground","tag":"Finish","scale":[50,1,50]},
        {"name":"Trap","components":[{"type":"ContentFuse","armed":true,"target":{"ref":"ground"},
                                      "spawn":{"template":"templates/charge"}}]},
        {"instance":"templates/charge","name":"Placed","position":[3,0,0],"fields":{"ContentFuse":{"seconds":9}}}]})");
    ASSERT_TRUE(world.LoadSceneNow(0)) << world.lastSceneError();
    eng::Scene& s = world.scene();
    auto* ground = s.FindWithTag("Finish");
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->transform().localScale().x, 50.0f);
    auto* trap = s.Find("Trap")->GetComponent<Fuse>();
    EXPECT_TRUE(trap->armed);
    EXPECT_EQ(trap->target.Get(), ground);
    ASSERT_TRUE(trap->spawn);
    EXPECT_EQ(&trap->spawn->scene(), &world.templates()) << "template references point into the template store";
    EXPECT_EQ(trap->woke, 1);
    auto* placed = s.Find("Placed");
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->tag(), "Rocket");
    // The file's template says 2 and the instance's "fields" entry says 9, so the override is
    // applied after the template's values.
    EXPECT_EQ(placed->GetComponent<Fuse>()->seconds, 9.0f) << "instance override";
    EXPECT_EQ(placed->GetComponent<Fuse>()->paint->name, "Stone");
    auto* core = placed->transform().Find("Core");
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->gameObject().GetComponent<Fuse>()->target.Get(), &core->gameObject())
        << "a template's reference to itself is remapped to the copy";
    EXPECT_EQ(store.Template("templates/charge")->GetComponent<Fuse>()->seconds, 2.0f) << "template untouched";
}

TEST_F(ContentTest, ContentErrorsNameFilePlaceAndReasonAndTheSceneDoesNotStart) {
    struct Case {
        const char* json;
        const char* expected;
    };
    // Each expected text is only the start of the message, so the missing-template case can leave
    // the rest of its wording open.
    const Case cases[] = {
        {R"({"objects":[{"name":"A","components":[{"type":"ContentFuse","seconds":"soon"}]}]})",
         "bad.json: objects[0].components[0].seconds: expected a number"},
        {R"({"objects":[{"name":"A","components":[{"type":"NoSuchThing"}]}]})",
         "bad.json: objects[0].components[0].type: unknown component type \"NoSuchThing\""},
        {R"({"objects":[{"components":[{"type":"ContentFuse","target":{"ref":"nowhere"}}]}]})",
         "bad.json: objects[0].components[0].target: no object with id \"nowhere\" in this file"},
        {R"({"objects":[{"instance":"templates/missing"}]})", "bad.json: objects[0].instance: template"},
        {R"({"objects":[{"name":"A","colour":[1,0,0]}]})", "bad.json: objects[0]: unknown key \"colour\""},
        {R"({"objects":[{"components":[{"type":"ContentFuse","paint":"Lava"}]}]})",
         "bad.json: objects[0].components[0].paint: no material named \"Lava\""},
    };
    store.SetBuildList({"good.json", "bad.json"});
    store.InstallSceneLoader();
    Write("good.json", R"({"objects":[{"name":"Keeper","components":[{"type":"ContentFuse"}]}]})");
    // A scene has to be running first; otherwise the loop could not show that a failed load leaves
    // it alone.
    ASSERT_TRUE(world.LoadSceneNow(0));
    auto* keeper = world.scene().Find("Keeper")->GetComponent<Fuse>();
    for (const Case& c : cases) {
        // The same file is rewritten for each case, so the loader must read it afresh on every
        // load to report the matching error.
        Write("bad.json", c.json);
        std::string err;
        EXPECT_FALSE(world.LoadSceneNow(1, &err));
        // rfind with position 0 can match only at the very start, which makes this a "starts with"
        // test.
        EXPECT_EQ(err.rfind(c.expected, 0), 0u) << "got: " << err;
        EXPECT_EQ(world.activeSceneIndex(), 0) << "the running scene stays";
        EXPECT_EQ(keeper->woke, 1);
    }
    // Finding the same pointer through the handle shows that the original component survived all
    // the failed loads, not a reloaded twin.
    EXPECT_EQ(eng::Object::Resolve(keeper->handle()), keeper);
}

TEST_F(ContentTest, MaterialInstancesAreNamedAfterTheirSource) {
    auto glass = store.materials().Find("Glass");
    ASSERT_TRUE(glass);
    EXPECT_TRUE(glass->transparent);
    auto copy = eng::MaterialCatalog::MakeInstance(glass);
    EXPECT_EQ(copy->name, "Glass (Instance)");
    EXPECT_EQ(copy->source, glass);
    // The suffix is added to the name of the direct source, so an instance of an instance carries
    // it twice.
    EXPECT_EQ(eng::MaterialCatalog::MakeInstance(copy)->name, "Glass (Instance) (Instance)");
    std::string err;
    EXPECT_FALSE(store.materials().LoadJson(eng::Json::parse(R"({"materials":[{"name":"X","pattern":"plaid"}]})"), err));
    // The path starts at materials[0] with no file name, since LoadJson is given parsed JSON and
    // not a file.
    EXPECT_EQ(err, "materials[0].pattern: expected none, concrete, brick, wood, metal, grass or sand");
    EXPECT_FALSE(store.materials().Find("X"));
}

TEST_F(ContentTest, TemplateNamesCannotLeaveTheContentFolders) {
    EXPECT_EQ(store.Template("../etc/passwd"), nullptr);
    EXPECT_EQ(store.Template("/etc/passwd"), nullptr);
    // A null result would also fit a file that does not exist; the error text shows that the name
    // itself was refused.
    EXPECT_NE(store.lastError().find("bad template name"), std::string::npos);
}

}  // namespace
