// Every field codec writes what it reads: an authored value read through the registry and
// written back holds every key and element the author wrote (the codec fills in the rest), and
// reading the written form again writes the same. The custom codecs of the engine and the game
// are all here, each on a field the shipped content uses.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/anim/anim_types.h"
#include "engine/audio/audio_types.h"
#include "engine/data/content.h"
#include "engine/physics/physics_types.h"
#include "engine/render/render_types.h"
#include "engine/ui/ui_types.h"
#include "game/game_types.h"

namespace sr {
namespace {

struct WriteCase {
    const char* name;
    const char* type;
    const char* field;
    const char* authored;
    const char* written;  // what the codec writes, when it is not the authored form itself
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

// Whether `part` is `whole` with some object keys left out.
bool within(const nlohmann::json& part, const nlohmann::json& whole) {
    if (part.is_object()) {
        if (!whole.is_object()) return false;
        for (auto& [k, v] : part.items())
            if (k != "comment" && (!whole.contains(k) || !within(v, whole[k]))) return false;
        return true;
    }
    if (part.is_array()) {
        if (!whole.is_array() || whole.size() != part.size()) return false;
        for (size_t i = 0; i < part.size(); ++i)
            if (!within(part[i], whole[i])) return false;
        return true;
    }
    return part == whole;
}

class FieldWrite : public ::testing::TestWithParam<WriteCase> {
protected:
    FieldWrite() {
        registerPhysicsTypes(registry);
        registerUiTypes(registry);
        registerAnimTypes(registry);
        registerAudioTypes(registry);
        registerRenderTypes(registry);
        registerGameTypes(registry);
        registerRenderAssets(content);
        registerAnimAssets(content);
        registerAudioAssets(content);
        std::vector<LoadError> errors;
        content.loadIndex(errors);
    }

    // Reads `in` into a fresh component and writes the field back.
    nlohmann::json roundTrip(const TypeInfo& type, const FieldInfo& f, const nlohmann::json& in) {
        auto c = type.create();
        LoadContext ctx(&content, &world);
        std::string err;
        EXPECT_TRUE(f.read(*c, in, ctx, err)) << err << " reading " << in.dump();
        ctx.resolve();
        for (auto& e : ctx.errors()) ADD_FAILURE() << e.format();
        nlohmann::json out;
        f.write(*c, out);
        return out;
    }

    TypeRegistry registry;
    Content content{SR_CONTENT_DIR, registry};
    World world{registry};
};

TEST_P(FieldWrite, WritesWhatItRead) {
    const WriteCase& c = GetParam();
    const TypeInfo* type = registry.find(c.type);
    ASSERT_TRUE(type) << c.type;
    const FieldInfo* f = type->findField(c.field);
    ASSERT_TRUE(f) << c.field;
    const auto authored = nlohmann::json::parse(c.authored);
    const auto once = roundTrip(*type, *f, authored);
    if (c.written) EXPECT_EQ(once, nlohmann::json::parse(c.written));
    else EXPECT_TRUE(within(authored, once)) << "wrote " << once.dump();
    EXPECT_EQ(roundTrip(*type, *f, once), once);
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, FieldWrite,
    ::testing::Values(
        WriteCase{"Float", "Light", "intensity", "1.5", nullptr},
        WriteCase{"TileAmount", "GameManager", "MinMaxTileAmount", "[3, 7]", nullptr},
        WriteCase{"Enum", "Light", "kind", R"("Point")", nullptr},
        WriteCase{"ColourFromHex", "Light", "color", R"("#FF0000")", "[1.0, 0.0, 0.0, 1.0]"},
        WriteCase{"Vec3", "ConstantForce", "force", "[0, 9.5, -1]", nullptr},
        WriteCase{"ConstraintNamesWidestFirst", "RigidBody", "constraints",
                  R"(["FreezePositionX", "FreezeRotationX", "FreezeRotationY", "FreezeRotationZ"])",
                  R"(["FreezeRotation", "FreezePositionX"])"},
        WriteCase{"Bursts", "ParticleEmitter", "bursts", R"([{"time": 0.5, "count": 3}, {"count": 0}])", nullptr},
        WriteCase{"AssetByName", "MeshRenderer", "material", R"("cube")", nullptr},
        WriteCase{"TilePools", "GameManager", "Segments",
                  R"([{"Platforms": ["tiles/easy_gem_lane", "tiles/easy_low_wall"], "Chance": 60},
                      {"Platforms": ["tiles/easy_speed_pad"], "Chance": 40, "HasLimit": true, "LimitAmount": 2}])",
                  nullptr},
        WriteCase{"Notifications", "LocalNotificationManager", "localNotifications",
                  R"([{"title": "Come back", "content": "Gems wait", "delayInHour": 24}])", nullptr},
        WriteCase{"RateUsLevels", "RateUs", "RemoteData", R"({"levels": [3, 5, 8]})", nullptr},
        WriteCase{"AdZone", "VelmoraAdManager", "bannerZone", R"({"zoneGoogle": "g-1", "zoneAdMob": "a-2"})",
                  nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sr
