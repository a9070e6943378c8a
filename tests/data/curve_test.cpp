// Easing curves against values worked out by hand from the cubic Hermite form:
//   v(s) = h00(s) v0 + h10(s) dt m0 + h01(s) v1 + h11(s) dt m1,  s = (t - t0) / dt,
//   h00 = 2s^3 - 3s^2 + 1,  h10 = s^3 - 2s^2 + s,  h01 = -2s^3 + 3s^2,  h11 = s^3 - s^2,
// with m0 the first key's out-tangent and m1 the second key's in-tangent; outside the keys the
// curve holds the end value.
#include <cmath>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/data/curve.h"

namespace sr {
namespace {

struct CurveCase {
    const char* name;
    AnimationCurve curve;
    float t;
    float expected;
    // Tests list by this name, not by a dump of the case's bytes.
    friend void PrintTo(const CurveCase& c, std::ostream* os) { *os << c.name; }
};

// Keys (0, 0, out 2) and (2, 1, in -1): dt = 2.
const AnimationCurve kSteep({{0, 0, 0, 2}, {2, 1, -1, 0}});

const CurveCase kCurveCases[] = {
    // s = 0.25: h10 = 1/64 - 2/16 + 1/4 = 0.140625, h01 = -2/64 + 3/16 = 0.15625,
    // h11 = 1/64 - 1/16 = -0.046875; v = 0.140625*2*2 + 0.15625*1 + (-0.046875)*2*(-1) = 0.8125.
    {"hermite_quarter", kSteep, 0.5f, 0.8125f},
    // s = 0.5: h10 = 0.125, h01 = 0.5, h11 = -0.125; v = 0.125*4 + 0.5 + 0.25 = 1.25 (overshoot).
    {"hermite_half", kSteep, 1.0f, 1.25f},
    // s = 0.75: h10 = 27/64 - 18/16 + 3/4 = 0.046875, h01 = -54/64 + 27/16 = 0.84375,
    // h11 = 27/64 - 9/16 = -0.140625; v = 0.046875*4 + 0.84375 + 0.28125 = 1.3125.
    {"hermite_three_quarters", kSteep, 1.5f, 1.3125f},
    {"before_the_first_key_holds_its_value", kSteep, -3.0f, 0.0f},
    {"after_the_last_key_holds_its_value", kSteep, 9.0f, 1.0f},
    // Flat tangents: v = h01(s); at s = 0.25, 0.15625; at 0.5, 0.5; at 0.9, -2*0.729 + 3*0.81 = 0.972.
    {"ease_in_out_quarter", AnimationCurve::easeInOut(), 0.25f, 0.15625f},
    {"ease_in_out_half", AnimationCurve::easeInOut(), 0.5f, 0.5f},
    {"ease_in_out_near_end", AnimationCurve::easeInOut(), 0.9f, 0.972f},
    // Tangents equal to the slope make the Hermite segment a straight line.
    {"linear_preset", AnimationCurve::linear(0, 2, 4, 10), 1.0f, 4.0f},
    // An infinite tangent holds the earlier key's value (a step).
    {"step_tangent", AnimationCurve({{0, 3, 0, INFINITY}, {1, 7, INFINITY, 0}}), 0.99f, 3.0f},
};

class CurveValues : public ::testing::TestWithParam<CurveCase> {};

TEST_P(CurveValues, MatchTheHermiteFormulaWorkedByHand) {
    const CurveCase& c = GetParam();
    EXPECT_NEAR(c.curve.evaluate(c.t), c.expected, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Keys, CurveValues, ::testing::ValuesIn(kCurveCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CurveFiles, PlainKeysJoinInStraightSegmentsAndBadKeysAreNamed) {
    AnimationCurve c;
    std::string err;
    ASSERT_TRUE(parseCurve(nlohmann::json::parse("[[0, 0], [1, 10], [3, 0]]"), c, err)) << err;
    EXPECT_NEAR(c.evaluate(0.5f), 5.0f, 1e-5f);
    EXPECT_NEAR(c.evaluate(2.0f), 5.0f, 1e-5f);
    EXPECT_FALSE(parseCurve(nlohmann::json::parse("[[0, 0], [1]]"), c, err));
    EXPECT_NE(err.find("key 1"), std::string::npos) << err;
    EXPECT_FALSE(parseCurve(nlohmann::json::parse("\"bouncy\""), c, err));
    EXPECT_NE(err.find("bouncy"), std::string::npos) << err;
}

}  // namespace
}  // namespace sr
