// Feeds arbitrary text to the scene loader: it must refuse bad content with a reason, never crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzQuiet.h"
#include "platform/content/ContentStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QuietLogs();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) return 0;
    eng::World world;
    eng::ContentStore store(world);
    std::string error;
    store.materials().LoadJson(doc, error);
    eng::Scene scene(world, "fuzz");
    scene.BeginBatch();
    store.BuildScene(scene, doc, "fuzz.json", error);
    scene.AbortBatch();
    return 0;
}
