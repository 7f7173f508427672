// The automation console answers every request, refusing wrongly typed and out-of-range fields with a
// reason instead of throwing, wrapping or writing them.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/automation/AutomationConsole.h"
#include "platform/core/Reflect.h"
#include "platform/prefs/PrefStore.h"

namespace {

using nlohmann::json;

// One byte wide, so numbers outside 0..255 would wrap: 256 would become Off and -1 would become
// 255. The refusal test sends both.
enum class Mode : unsigned char { Off = 0, On = 1 };

// A plain record with a record inside, as the game's packs and debris entries are.
struct Aim {
    float spread = 0.5f;
    eng::Vec3 at{0, 0, 0};
    static void Reflect(eng::StructBuilder<Aim>& t) { t.Field("spread", &Aim::spread).Field("at", &Aim::at); }
};
struct Salvo {
    int shots = 4;
    std::string name = "first";
    Aim aim;
    int delay = 7;
    // The names given here are the keys a request uses inside the record; aim is a record of its
    // own and is written by nested keys.
    static void Reflect(eng::StructBuilder<Salvo>& t) {
        t.Field("shots", &Salvo::shots).Field("name", &Salvo::name).Field("aim", &Salvo::aim).Field("delay", &Salvo::delay);
    }
};

// A component with fields of many kinds, from numbers to nested records, plus an operation. The
// tests compare against these initial values to prove that a refused request wrote nothing, so
// changing one means changing those checks.
class Probe : public eng::Component {
public:
    int count = 3;
    float power = 2.0f;
    bool armed = false;
    Mode mode = Mode::Off;
    eng::Vec3 offset{1, 2, 3};
    // Registered as a template field, unlike the others, so it accepts objects from the world's
    // templates and refuses objects in the scene.
    eng::Ref<eng::GameObject> prefab;
    Salvo salvo;
    std::vector<Salvo> salvos{Salvo{}};
    int lastArg = 0;
    // Stores its argument so that a test can tell whether the call was made and with which value.
    void Take(int v) { lastArg = v; }
    static void Reflect(eng::TypeBuilder<Probe>& t) {
        t.Field("count", &Probe::count)
            .Field("power", &Probe::power)
            .Field("armed", &Probe::armed)
            .Field("mode", &Probe::mode)
            .Field("offset", &Probe::offset)
            .TemplateField("prefab", &Probe::prefab)
            .Field("salvo", &Probe::salvo)
            .Field("salvos", &Probe::salvos)
            .Op("Take", &Probe::Take);
    }
};

// Registration happens in the constructor, so the static object below adds the type while the
// program starts, before a test can ask for it by name.
struct Registered {
    Registered() { eng::TypeRegistry::Instance().Add<Probe>("ConsoleProbe"); }
};
const Registered kRegistered;

class Console : public ::testing::Test {
protected:
    // The members are already built when this body runs, so the console exists before the
    // preference store, the target object and the template are put into the world.
    Console() {
        world.SetService<eng::PrefStore>(&prefs);
        probe = world.scene().CreateObject("Target")->AddComponent<Probe>();
        world.templates().CreateObject("bomb");
    }
    json Ask(const json& request) { return AskLine(request.dump()); }
    json AskLine(const std::string& line) {
        const std::string answer = console.HandleLine(line);
        // Parsing without exceptions gives a discarded value for bad JSON, so an unreadable answer
        // is reported as a failure together with its text.
        json parsed = json::parse(answer, nullptr, false);
        EXPECT_FALSE(parsed.is_discarded()) << answer;
        return parsed;
    }
    // Fills in the target that requests on the component share. The request is taken by value, so
    // the caller's object is not changed.
    static json On(json request) {
        request["object"] = "Target";
        request["component"] = "ConsoleProbe";
        return request;
    }

    // Members are built in this order and destroyed in reverse, so the world is there before the
    // console is given it and outlives it.
    eng::World world;
    eng::PrefStore prefs{""};  // in memory
    eng::AutomationConsole console{world};
    Probe* probe = nullptr;
};

TEST_F(Console, WronglyTypedOrOutOfRangeFieldsAreRefusedWithAReason) {
    // This is 2^32 + 1, a whole number, so it is refused for its range and not for a fraction.
    const double big = 4294967297.0;
    // Many of the large integers are chosen to look harmless once cut to 32 bits: 4294967297
    // becomes 1, 4294967298 becomes 2 and 4294967303 becomes 7. A narrowing done before the range
    // check would therefore let them through. In the vector only the middle number is too large
    // for a float, so one bad component has to refuse all three.
    const json refused[] = {
        {{"cmd", "step"}, {"frames", "10"}},
        {{"cmd", "step"}, {"frames", 4294967297LL}},
        {{"cmd", "step"}, {"frames", -1}},
        {{"cmd", "step"}, {"frames", 2.5}},
        {{"cmd", "step"}, {"dt", "fast"}},
        {{"cmd", "step"}, {"dt", 1e300}},
        {{"cmd", "load"}, {"index", 4294967298LL}},
        {{"cmd", "load"}, {"index", "2"}},
        {{"cmd", "count"}, {"tag", 5}},
        {{"cmd", "find"}, {"name", json::array()}},
        {{"cmd", "pref.set"}, {"key", 5}, {"kind", "int"}, {"value", 1}},
        {{"cmd", "pref.set"}, {"key", "k"}, {"kind", 3}, {"value", 1}},
        {{"cmd", "pref.set"}, {"key", "k"}, {"kind", "int"}, {"value", 4294967303LL}},
        {{"cmd", "pref.set"}, {"key", "k"}, {"kind", "int"}, {"value", -4294967303LL}},
        {{"cmd", "pref.set"}, {"key", "k"}, {"kind", "int"}, {"value", 1.5}},
        {{"cmd", "pref.set"}, {"key", "k"}, {"kind", "float"}, {"value", 1e300}},
        {{"cmd", "pref.set"}, {"key", "k"}, {"kind", "float"}, {"value", "1"}},
        {{"cmd", "pref.get"}, {"key", "k"}, {"kind", "int"}, {"default", "zero"}},
        {{"cmd", "pref.get"}, {"key", "k"}, {"kind", "int"}, {"default", big}},
        {{"cmd", "pref.get"}, {"key", "k"}, {"kind", "float"}, {"default", "zero"}},
        {{"cmd", "pref.get"}, {"key", "k"}, {"kind", "string"}, {"default", 0}},
        {{"cmd", "pref.has"}, {"key", json::object()}},
        {{"cmd", "pref.delete"}, {"key", nullptr}},
        On({{"cmd", "get"}, {"field", 5}}),
        On({{"cmd", "call"}, {"op", 5}}),
        On({{"cmd", "call"}, {"op", "Take"}, {"arg", 4294967297LL}}),
        On({{"cmd", "call"}, {"op", "Take"}, {"arg", 1e20}}),
        On({{"cmd", "call"}, {"op", "Take"}, {"arg", "inf"}}),
        On({{"cmd", "call"}, {"op", "Take"}, {"arg", json::array()}}),
        {{"cmd", "get"}, {"object", 5}, {"component", "ConsoleProbe"}, {"field", "count"}},
        {{"cmd", "get"}, {"object", "Target"}, {"component", 5}, {"field", "count"}},
        {{"cmd", "get"}, {"single", 5}, {"field", "count"}},
        On({{"cmd", "set"}, {"field", "count"}, {"value", 1e20}}),
        On({{"cmd", "set"}, {"field", "count"}, {"value", 4294967297LL}}),
        On({{"cmd", "set"}, {"field", "count"}, {"value", -1e10}}),
        On({{"cmd", "set"}, {"field", "power"}, {"value", 1e300}}),
        On({{"cmd", "set"}, {"field", "mode"}, {"value", 256}}),
        On({{"cmd", "set"}, {"field", "mode"}, {"value", -1}}),
        On({{"cmd", "set"}, {"field", "offset"}, {"value", {0, 1e39, 0}}}),
        On({{"cmd", "set"}, {"field", "prefab"}, {"value", {{"ref", "Target"}}}}),
    };
    for (const json& request : refused) {
        const json answer = Ask(request);
        EXPECT_EQ(answer["ok"], false) << request.dump() << " -> " << answer.dump();
        // A refusal without text is not enough; the error must be a string with something in it.
        EXPECT_TRUE(answer.contains("error") && answer["error"].is_string() && !answer["error"].get<std::string>().empty())
            << request.dump() << " -> " << answer.dump();
    }
    // Nothing refused was written anywhere.
    EXPECT_EQ(world.time.frameCount, 0);
    // This covers the reads too: asking for a value with a bad default must not create the key.
    EXPECT_FALSE(prefs.HasKey("k"));
    EXPECT_EQ(probe->count, 3);
    EXPECT_FLOAT_EQ(probe->power, 2.0f);
    EXPECT_EQ(probe->mode, Mode::Off);
    // y is the component that was sent 1e39, and it keeps its 2.
    EXPECT_FLOAT_EQ(probe->offset.y, 2.0f);
    EXPECT_EQ(probe->prefab.Get(), nullptr);
    EXPECT_EQ(probe->lastArg, 0);
}

TEST_F(Console, ValuesAtTheEdgesOfTheirTypesAreTaken) {
    EXPECT_EQ(Ask(On({{"cmd", "set"}, {"field", "count"}, {"value", 2147483647}}))["ok"], true);
    EXPECT_EQ(probe->count, 2147483647);
    // Sent as a floating-point number: an integer field accepts one when it is whole and in range.
    EXPECT_EQ(Ask(On({{"cmd", "set"}, {"field", "count"}, {"value", -2147483648.0}}))["ok"], true);
    EXPECT_EQ(probe->count, std::numeric_limits<int>::min());
    // Just under the largest float, about 3.4e38.
    EXPECT_EQ(Ask(On({{"cmd", "set"}, {"field", "power"}, {"value", 3.0e38}}))["ok"], true);
    EXPECT_FLOAT_EQ(probe->power, 3.0e38f);
    EXPECT_EQ(Ask(On({{"cmd", "set"}, {"field", "mode"}, {"value", 1}}))["ok"], true);
    EXPECT_EQ(probe->mode, Mode::On);
    // The low 32 bits of this number are all zero, so passing it through a 32-bit integer on the
    // way to bool would give false.
    EXPECT_EQ(Ask(On({{"cmd", "set"}, {"field", "armed"}, {"value", 4294967296LL}}))["ok"], true);
    EXPECT_TRUE(probe->armed) << "2^32 is not zero";
    EXPECT_EQ(Ask(On({{"cmd", "call"}, {"op", "Take"}, {"arg", -2147483648LL}}))["ok"], true);
    EXPECT_EQ(probe->lastArg, std::numeric_limits<int>::min());
    EXPECT_EQ(Ask({{"cmd", "pref.set"}, {"key", "k"}, {"kind", "int"}, {"value", 2147483647}})["ok"], true);
    EXPECT_EQ(prefs.GetInt("k"), 2147483647);
    // The key was never set, so the default comes back as the value, with its sign.
    EXPECT_EQ(Ask({{"cmd", "pref.get"}, {"key", "none"}, {"kind", "int"}, {"default", -5}})["value"], -5);
}

TEST_F(Console, TemplateFieldsTakeTemplatesOnly) {
    // The target exists, but in the scene, so the refusal is about the kind of object and not
    // about an unknown name.
    json r = Ask(On({{"cmd", "set"}, {"field", "prefab"}, {"value", {{"ref", "Target"}}}}));
    EXPECT_NE(r["error"].get<std::string>().find("templates only"), std::string::npos) << r.dump();
    r = Ask(On({{"cmd", "set"}, {"field", "prefab"}, {"value", {{"template", "bomb"}}}}));
    EXPECT_EQ(r["ok"], true) << r.dump();
    ASSERT_NE(probe->prefab.Get(), nullptr);
    EXPECT_EQ(probe->prefab->name, "bomb");
    // A refused reference leaves the field as it was.
    for (const json& bad : {json{{"ref", "Target"}}, json{{"template", "missing"}}}) {
        // The field still holds the bomb from the accepted request. The second value is the right
        // kind of reference with an unknown name, and neither may clear the field.
        EXPECT_EQ(Ask(On({{"cmd", "set"}, {"field", "prefab"}, {"value", bad}}))["ok"], false);
        ASSERT_NE(probe->prefab.Get(), nullptr) << bad.dump();
        EXPECT_EQ(probe->prefab->name, "bomb");
    }
}

TEST_F(Console, ARecordIsWrittenWholeOrNotAtAll) {
    // Each value has good fields first (nlohmann keeps keys sorted: aim, delay, name, shots) and one
    // refused field after them, at the top or inside the nested record.
    const json refused[] = {
        {{"aim", {{"spread", 2.0}}}, {"delay", 1}, {"name", "second"}, {"shots", 4294967297LL}},
        {{"aim", {{"spread", 2.0}}}, {"delay", 1}, {"name", "second"}, {"shots", 1}, {"zzz", 0}},
        {{"aim", {{"at", {1, 2, 3}}, {"spread", 1e300}}}, {"delay", 1}},
        {{"aim", {{"at", {1, 2, 3}}, {"spread", 2.0}}}, {"delay", "soon"}},
        {{"delay", 1}, {"name", 5}},
    };
    // The same values go to a single record and to a list of records, since both must refuse
    // without leaving a partial write.
    for (const char* field : {"salvo", "salvos"}) {
        for (const json& value : refused) {
            // The list field expects an array, so the record is wrapped in one of length 1.
            const json v = std::string(field) == "salvos" ? json::array({value}) : value;
            const json answer = Ask(On({{"cmd", "set"}, {"field", field}, {"value", v}}));
            EXPECT_EQ(answer["ok"], false) << field << " " << v.dump();
            // Stops the test if the size changed, because element 0 is read next.
            ASSERT_EQ(probe->salvos.size(), 1u);
            // Both records are checked after each request, whichever was addressed. As refusals
            // change nothing, the initial values remain the right comparison through all the
            // rounds.
            for (const Salvo* s : {&probe->salvo, &probe->salvos[0]}) {
                EXPECT_EQ(s->shots, 4) << field << " " << v.dump();
                EXPECT_EQ(s->name, "first") << field << " " << v.dump();
                EXPECT_EQ(s->delay, 7) << field << " " << v.dump();
                EXPECT_FLOAT_EQ(s->aim.spread, 0.5f) << field << " " << v.dump();
                EXPECT_FLOAT_EQ(s->aim.at.x, 0.0f) << field << " " << v.dump();
            }
        }
    }
    // A good value is taken whole; fields it leaves out keep their values.
    const json good = {{"aim", {{"spread", 2.0}}}, {"delay", 1}, {"name", "second"}};
    EXPECT_EQ(Ask(On({{"cmd", "set"}, {"field", "salvo"}, {"value", good}}))["ok"], true);
    EXPECT_EQ(probe->salvo.delay, 1);
    EXPECT_EQ(probe->salvo.name, "second");
    EXPECT_FLOAT_EQ(probe->salvo.aim.spread, 2.0f);
    // shots was not in the request, so it keeps its 4 instead of being reset.
    EXPECT_EQ(probe->salvo.shots, 4);
}

TEST_F(Console, DeeplyNestedAndMalformedRequestsAreAnswered) {
    // Handling nested JSON recursively, as writing it back out does, takes stack for each level,
    // so 80000 levels have to be refused by depth before that happens.
    const std::string deep = R"({"cmd":"time","id":)" + std::string(80000, '[') + std::string(80000, ']') + "}";
    json r = AskLine(deep);
    EXPECT_EQ(r["ok"], false);
    EXPECT_NE(r["error"].get<std::string>().find("nested"), std::string::npos);
    // Brackets inside strings do not count; a modest nesting is fine and the id comes back.
    r = AskLine(R"({"cmd":"time","id":[[[["[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["]]]]})");
    EXPECT_EQ(r["ok"], true) << r.dump();
    // The id is returned with its structure intact, not turned into text.
    EXPECT_TRUE(r["id"].is_array());
    // Invalid UTF-8 in an echoed id is answered, not thrown on while writing the answer.
    r = AskLine(std::string("{\"cmd\":\"nope\",\"id\":\"\xff\xfe\"}"));
    EXPECT_EQ(r["ok"], false);
    // The lines cover broken JSON, valid JSON that is not an object, and an object whose command
    // is not a string. The last one needs its explicit length, because building it from a plain
    // literal would stop at the zero byte.
    const std::string lines[] = {"", "{", "[1,2", "\"cmd\"", "null", "{\"cmd\":7}", std::string("{\0}", 3)};
    for (const std::string& line : lines) EXPECT_EQ(AskLine(line)["ok"], false) << line;
}

TEST_F(Console, LongStepsAreCappedAndSaySo) {
    // With a step of 0 the frames are counted but game time does not move on.
    const json r = Ask({{"cmd", "step"}, {"frames", 1000000}, {"dt", 0}});
    EXPECT_EQ(r["ok"], true);
    // The world starts at frame 0, so after the first request the frame number equals the number
    // of frames stepped.
    EXPECT_EQ(r["frame"], eng::AutomationConsole::kMaxStepFrames);
    EXPECT_EQ(r["stepped"], eng::AutomationConsole::kMaxStepFrames);
    EXPECT_TRUE(r["capped"].is_string());
    // The key is absent, not false or empty, when the request was met in full.
    EXPECT_FALSE(Ask({{"cmd", "step"}, {"frames", 5}}).contains("capped"));
    // A lower cap (the fuzzer's) is kept to and said the same way; caps outside 1..max are refused.
    EXPECT_FALSE(console.SetStepFrameCap(0));
    EXPECT_FALSE(console.SetStepFrameCap(eng::AutomationConsole::kMaxStepFrames + 1));
    ASSERT_TRUE(console.SetStepFrameCap(16));
    // Frames were already run by the requests above, so the effect of the lower cap is measured
    // from here: 100 are asked for and 16 are run.
    const int before = static_cast<int>(world.time.frameCount);
    const json low = Ask({{"cmd", "step"}, {"frames", 100}, {"dt", 0}});
    EXPECT_EQ(low["frame"], before + 16);
    EXPECT_NE(low["capped"].get<std::string>().find("at most 16"), std::string::npos) << low.dump();
}

TEST_F(Console, WritesToAStoreInMemorySayTheyAreNotKept) {
    const json r = Ask({{"cmd", "pref.set"}, {"key", "GameSpeed"}, {"kind", "float"}, {"value", 0.5}});
    // Not being persisted is reported beside a successful answer. A caller that looks only at ok
    // will not learn that the value is lost later.
    EXPECT_EQ(r["ok"], true);
    EXPECT_EQ(r["persisted"], false);
    EXPECT_NE(r["warning"].get<std::string>().find("not kept"), std::string::npos) << r.dump();
    EXPECT_FLOAT_EQ(prefs.GetFloat("GameSpeed"), 0.5f) << "the value still applies this session";
}

}  // namespace
