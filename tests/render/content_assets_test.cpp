// The shipped textures, materials, clips, controllers and sounds all load without errors, and
// procedural textures put their first row at the bottom, as the renderer expects.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/anim/anim_types.h"
#include "engine/audio/audio_types.h"
#include "engine/data/content.h"
#include "engine/render/material.h"
#include "engine/render/presentation.h"
#include "engine/render/render_types.h"
#include "engine/ui/ui_types.h"
#include "game/game_types.h"

namespace sr {
namespace {

TEST(ShippedAssets, EveryAssetOfEveryPresentationKindLoads) {
    TypeRegistry registry;
    registerUiTypes(registry);
    registerAnimTypes(registry);
    registerAudioTypes(registry);
    registerRenderTypes(registry);
    registerGameTypes(registry);  // clip events call the game's operations
    Content content(SR_CONTENT_DIR, registry);
    registerRenderAssets(content);
    registerAnimAssets(content);
    registerAudioAssets(content);
    World world(registry);
    for (const char* kind : {"texture", "material", "clip", "controller", "sound"}) {
        auto names = content.assetNames(kind);
        for (const std::string& name : names) {
            LoadContext ctx(&content, &world);
            std::string err;
            auto p = content.asset(kind, name, ctx, err);
            EXPECT_TRUE(p && ctx.ok()) << kind << " '" << name << "': " << err
                                       << (ctx.errors().empty() ? "" : ctx.errors()[0].format());
        }
    }
    // What the game's templates name.
    for (const char* m : {"cube", "track", "sky"}) {
        LoadContext ctx(&content, &world);
        std::string err;
        EXPECT_TRUE(content.asset("material", m, ctx, err)) << m << ": " << err;
    }
}

TEST(ProceduralTextures, RowsRunBottomFirst) {
    TextureRecipe r;
    r.size = {4, 4};
    r.kind = TextureKind::Gradient;
    r.colors = {{1, 0, 0, 1}, {0, 0, 1, 1}};  // red at the bottom, blue at the top
    auto t = makeTexture(r);
    EXPECT_GT(t->pixel(0, 0).r, 0.8f);
    EXPECT_GT(t->pixel(0, 3).b, 0.8f);
    r.kind = TextureKind::Checker;
    r.cells = {2, 2};
    r.colors = {{1, 1, 1, 1}, {0, 0, 0, 1}};
    t = makeTexture(r);
    EXPECT_EQ(t->pixel(0, 0), glm::vec4(1));   // bottom-left cell: the first colour
    EXPECT_EQ(t->pixel(3, 0), glm::vec4(0, 0, 0, 1));
    EXPECT_EQ(t->pixel(3, 3), glm::vec4(1));
}

TEST(MaterialFiles, BadValuesNameTheKey) {
    TypeRegistry registry;
    Content content(SR_CONTENT_DIR, registry);
    registerRenderAssets(content);
    registerAnimAssets(content);
    registerAudioAssets(content);
    struct Case {
        std::string def;
        const char* path;
    } cases[] = {
        {R"({"color": "#GG0000"})", "/color"},
        {R"({"mainTex": "no_such_texture"})", "/mainTex"},
        // Longer than a file name may be: the file lookup threw and the program aborted.
        {R"({"mainTex": ")" + std::string(300, 'x') + R"("})", "/mainTex"},
        {R"({"shine": 1})", "/shine"},
        {R"({"colors": {"_TopColor": 5}})", "/colors/_TopColor"},
    };
    for (auto& c : cases) {
        LoadContext ctx(&content, nullptr);
        std::string err;
        EXPECT_FALSE(content.asset("material", nlohmann::json::parse(c.def), ctx, err)) << c.def;
        ASSERT_FALSE(ctx.errors().empty()) << c.def;
        EXPECT_EQ(ctx.errors()[0].path, c.path) << ctx.errors()[0].format();
    }
}

}  // namespace
}  // namespace sr
