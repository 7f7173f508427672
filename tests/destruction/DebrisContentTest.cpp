// The debris-set loader and the destruction content: block templates, their variants and the
// impact-sound template.
#include <gtest/gtest.h>

#include "DestructionWorld.h"
#include "destruction/Volume.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/ConvexCollider.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"

namespace {

using Json = nlohmann::json;

// The index file is read a second time as plain JSON and walked beside the registered templates,
// so a set that is listed but not registered fails under its own name.
TEST(DebrisSetLoader, RegistersEveryGeneratedSetAsATemplateOfTaggedConvexPieces) {
    DestructionWorld w(false);
    std::string error;
    const int n = DebrisSetLoader::LoadIndex(w.content, "debris/index.json", error);
    // The count must be above zero, or an empty index would let the loops below pass without
    // checking anything.
    ASSERT_GT(n, 0) << error;
    Json index;
    ASSERT_TRUE(w.content.ReadJson("debris/index.json", index, error));
    int listed = 0;
    for (auto& [shape, entry] : index["shapes"].items()) {
        const Json& size = entry["size"];
        const eng::Vec3 half(size[0].get<float>() / 2, size[1].get<float>() / 2, size[2].get<float>() / 2);
        for (const Json& variant : entry["variants"])
            for (std::size_t k = 0; k < variant["files"].size(); ++k) {
                ++listed;
                const std::string file = variant["files"][k].get<std::string>();
                // The template is named after its file without the last five characters, the
                // length of ".json".
                const std::string name = "debris-sets/" + file.substr(0, file.size() - 5);
                SCOPED_TRACE(name);
                eng::GameObject* set = w.content.Template(name);
                ASSERT_TRUE(set);
                // The files and pieces arrays run in parallel: entry k of one gives the piece
                // count for entry k of the other.
                ASSERT_EQ(set->transform().childCount(), variant["pieces"][k].get<int>());
                for (eng::Transform* t : set->transform().children()) {
                    eng::GameObject& piece = t->gameObject();
                    EXPECT_TRUE(piece.CompareTag("Debries"));
                    auto* collider = piece.GetComponent<eng::ConvexCollider>();
                    ASSERT_TRUE(collider);
                    // Four points are the fewest that can enclose a volume.
                    EXPECT_GE(collider->points.size(), 4u);
                    EXPECT_TRUE(piece.GetComponent<eng::MeshFilter>());
                    EXPECT_TRUE(piece.GetComponent<eng::MeshRenderer>());
                    EXPECT_EQ(piece.GetComponent<eng::Rigidbody>(), nullptr) << "bodies come at the break-up";
                    for (const eng::Vec3& p : collider->points) {
                        // Collider points are relative to their piece, so its position is added
                        // before comparing with the block. In a block 1 wide, a piece at x = 0.3
                        // may reach 0.2 further, to the half size of 0.5.
                        const eng::Vec3 at = p + t->localPosition();
                        for (int a = 0; a < 3; ++a)
                            EXPECT_LE(std::abs(at[a]), half[a] + 1e-4f) << "inside the block";
                    }
                }
            }
    }
    // The loader counts one per file, not per piece or variant. A second load must return the same
    // number, so sets already registered still count.
    EXPECT_EQ(n, listed);
    EXPECT_EQ(DebrisSetLoader::LoadIndex(w.content, "debris/index.json", error), n)
        << "loading again is harmless";
}

TEST(DebrisSetLoader, RefusesDamagedFiles) {
    auto piece = [] {
        // A tetrahedron, the smallest solid the loader accepts: four points, and triangles whose
        // indices run from 0 to 3.
        return Json{{"centroid", {0, 0, 0}},
                    {"points", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
                    {"triangles", {{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}}}};
    };
    struct Case {
        const char* label;
        std::function<void(Json&)> damage;
    } cases[] = {
        {"no pieces", [](Json& f) { f.erase("pieces"); }},
        {"empty pieces", [](Json& f) { f["pieces"] = Json::array(); }},
        {"centroid not a vector",
         [](Json& f) {
             f["pieces"][0]["centroid"] = {1, 2};
         }},
        {"huge coordinate",
         [](Json& f) {
             // A finite number and valid JSON, but refused for its size.
             f["pieces"][0]["points"][1] = {1e9, 0, 0};
         }},
        {"too few points",
         [](Json& f) {
             f["pieces"][0]["points"] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
         }},
        {"point not numbers",
         [](Json& f) {
             f["pieces"][0]["points"][2] = {"a", 0, 0};
         }},
        {"triangle out of range",
         [](Json& f) {
             f["pieces"][0]["triangles"][0] = {0, 1, 9};
         }},
        {"negative index",
         [](Json& f) {
             f["pieces"][0]["triangles"][0] = {0, -1, 2};
         }},
    };
    // A JSON brace list becomes an object when each element is a pair starting with a string, and
    // an array otherwise. That makes this one object holding an array of two pieces.
    Json good = {{"pieces", {piece(), piece()}}};
    Json out;
    std::string error;
    // The undamaged description has to pass first; otherwise the refusals below could come from
    // the sample itself and not from the damage.
    ASSERT_TRUE(DebrisSetLoader::Describe(good, "good", out, error)) << error;
    EXPECT_EQ(out["children"].size(), 2u);
    for (const Case& c : cases) {
        // Each case damages its own copy, and the error text is cleared, so neither an earlier
        // fault nor an earlier message can satisfy the checks.
        Json bad = good;
        c.damage(bad);
        error.clear();
        EXPECT_FALSE(DebrisSetLoader::Describe(bad, "bad", out, error)) << c.label;
        EXPECT_FALSE(error.empty()) << c.label;
    }
}

TEST(DestructionContent, BlockTemplatesHaveThreeOrMoreVariantsOfGrowingPieceCount) {
    DestructionWorld w(false);
    w.LoadContent();
    const struct {
        const char* name;
        const char* material;
    } blocks[] = {{"blocks/stone", "Stone"}, {"blocks/brick", "Brick"}, {"blocks/wood", "Wood"},
                  {"blocks/metal", "Metal"}, {"blocks/glass", "Glass"}, {"blocks/slab", "Concrete"}};
    for (const auto& b : blocks) {
        SCOPED_TRACE(b.name);
        eng::GameObject* t = w.content.Template(b.name);
        ASSERT_TRUE(t) << w.content.lastError();
        const Destructer* d = t->GetComponent<Destructer>();
        ASSERT_TRUE(d);
        // The shared material is read because asking for material() gives a renderer its own copy,
        // with "(Instance)" added to the name.
        EXPECT_EQ(t->GetComponent<eng::MeshRenderer>()->sharedMaterial->name, b.material);
        ASSERT_GE(d->debs.size(), 3u);
        int previousMost = 0;
        for (const Debrie& v : d->debs) {
            ASSERT_GE(v.debries.size(), 2u) << "several templates per variant";
            // The minimum starts above any real piece count, so the first template always replaces
            // it.
            int least = 1 << 30, most = 0;
            for (const auto& r : v.debries) {
                ASSERT_TRUE(r);
                least = std::min(least, r->transform().childCount());
                most = std::max(most, r->transform().childCount());
            }
            // The ranges may not overlap: if one variant has 4 to 6 pieces, the smallest set of
            // the next needs at least 7. For the first variant this only asks that no set is
            // empty.
            EXPECT_GT(least, previousMost) << "each variant has more pieces than the one before";
            previousMost = most;
        }
    }
    // The stored material must keep its plain name after the templates are built, so that later
    // lookups and copies start from "Glass".
    EXPECT_EQ(w.content.materials().Find("Glass")->name, "Glass");
}

TEST(DestructionContent, ImpactSoundTemplateControlsItsOwnSource) {
    DestructionWorld w(false);
    w.LoadContent();
    eng::GameObject* t = w.content.Template("impacts/stone");
    ASSERT_TRUE(t) << w.content.lastError();
    const Volume* v = t->GetComponent<Volume>();
    ASSERT_TRUE(v);
    // Volume works on the source held in AS, so this must be the one on the same object, or the
    // level would be set on a different sound.
    EXPECT_EQ(v->AS.Get(), t->GetComponent<eng::AudioSource>());
    EXPECT_FALSE(t->GetComponent<eng::AudioSource>()->playOnAwake) << "debris starts it";
}

}  // namespace
