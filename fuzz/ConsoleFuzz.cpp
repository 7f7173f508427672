// Feeds arbitrary lines to the automation console: every line must get one JSON answer, whatever it
// holds, and no request may write a value outside its field's type.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzQuiet.h"
#include "platform/automation/AutomationConsole.h"
#include "platform/core/Reflect.h"
#include "platform/prefs/PrefStore.h"

namespace {

class FuzzProbe : public eng::Component {
public:
    int count = 0;
    float power = 1.0f;
    bool armed = false;
    eng::Vec3 offset{};
    std::string label;
    std::vector<int> list;
    eng::Ref<eng::GameObject> other;
    eng::Ref<eng::GameObject> prefab;
    void Take(int v) { count = v; }
    void Scale(float v) { power = v; }
    static void Reflect(eng::TypeBuilder<FuzzProbe>& t) {
        t.Field("count", &FuzzProbe::count)
            .Field("power", &FuzzProbe::power)
            .Field("armed", &FuzzProbe::armed)
            .Field("offset", &FuzzProbe::offset)
            .Field("label", &FuzzProbe::label)
            .Field("list", &FuzzProbe::list)
            .Field("other", &FuzzProbe::other)
            .TemplateField("prefab", &FuzzProbe::prefab)
            .Op("Take", &FuzzProbe::Take)
            .Op("Scale", &FuzzProbe::Scale);
    }
};

struct Session {
    eng::World world;
    eng::PrefStore prefs{""};
    eng::AutomationConsole console{world};
    FuzzProbe* probe = nullptr;
    Session() {
        eng::TypeRegistry::Instance().Add<FuzzProbe>("FuzzProbe");
        world.SetService<eng::PrefStore>(&prefs);
        probe = world.scene().CreateObject("Target")->AddComponent<FuzzProbe>();
        world.templates().CreateObject("bomb");
        console.AddSingleton("Probe.P", [this] { return probe; });
        // Stepping thousands of frames of this small world finds nothing that a few frames do not,
        // and would make most of the time; the capping path still runs past 16.
        console.SetStepFrameCap(16);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QuietLogs();
    static Session* s = new Session;  // one world for the whole run, as in a real session
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    while (start <= input.size()) {
        std::size_t nl = input.find('\n', start);
        if (nl == std::string::npos) nl = input.size();
        const std::string answer = s->console.HandleLine(input.substr(start, nl - start));
        const nlohmann::json parsed = nlohmann::json::parse(answer, nullptr, false);
        if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("ok")) std::abort();
        start = nl + 1;
    }
    if (!std::isfinite(s->probe->power) || !std::isfinite(s->probe->offset.x) || !std::isfinite(s->probe->offset.y) ||
        !std::isfinite(s->probe->offset.z))
        std::abort();
    if (s->probe->prefab && s->probe->prefab->name != "bomb") std::abort();
    // Keep frame counts and stored keys from growing without bound over millions of runs.
    if (s->prefs.Keys().size() > 1000) s->prefs.DeleteAll();
    return 0;
}
