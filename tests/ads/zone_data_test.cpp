// Zone records as authored data: what is read, and what is refused by name.

#include "ads_fixture.h"
#include "engine/data/load_context.h"

#include <nlohmann/json.hpp>

namespace sr::test {
namespace {

struct ZoneCase {
    const char* name;
    const char* json;
    const char* error;  // empty: read
    // Tests list by this name, not by a dump of the case's bytes.
    friend void PrintTo(const ZoneCase& c, std::ostream* os) { *os << c.name; }
};

class ZoneDataTest : public AdsTest, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(ZoneDataTest, AZoneRecordIsReadOrRefusedWithAReason) {
    // The record is read through the registered field, so the test covers the reader that the type
    // registry holds for it and not a separate parser.
    const FieldInfo* f = registry.find<VelmoraAdManager>()->findField("rewardedZone");
    ASSERT_NE(f, nullptr);
    VelmoraAdManager m;
    LoadContext ctx(nullptr, world.get());
    std::string err;
    bool ok = f->read(m, nlohmann::json::parse(GetParam().json), ctx, err);
    // A first character of zero means the expected error is empty, which marks a case that must be
    // read.
    if (*GetParam().error == 0) {
        EXPECT_TRUE(ok) << err;
        // Every accepted case has to carry this same id, because the check does not take it from
        // the case.
        EXPECT_EQ(m.rewardedZone->zoneGoogle, "ca-rewarded");
        EXPECT_TRUE(m.rewardedZone->IsIdle());
    } else {
        EXPECT_FALSE(ok);
        // The expected text only has to occur somewhere in the message, so the reader may add
        // context around it.
        EXPECT_NE(err.find(GetParam().error), std::string::npos) << err;
    }
}

// The accepted cases show that the other two keys are optional. The misspelled key must be refused
// by name instead of leaving the zone silently empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZoneDataTest,
    ::testing::Values(ZoneCase{"IdOnly", R"({"zoneGoogle": "ca-rewarded"})", ""},
                      ZoneCase{"AllThree", R"({"zoneIran": "x", "zoneGoogle": "ca-rewarded", "zoneAdMob": "y"})", ""},
                      ZoneCase{"UnknownKey", R"({"zoneGogle": "ca-rewarded"})", "unknown key 'zoneGogle'"},
                      ZoneCase{"NotAString", R"({"zoneGoogle": 12})", "'zoneGoogle' of an ad zone: expected a string"},
                      ZoneCase{"NotAnObject", R"("ca-rewarded")", "expected an ad zone object"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sr::test
