// The JSON views that codecs use in place of the library: what they give for what is not there,
// and writing that reshapes a value, or copies a part of a value over the whole.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/data/json_view.h"

namespace sr {
namespace {

TEST(JsonIn, AbsentKeysAndWrongKindsReadAsNothing) {
    const json doc = json::parse(R"({"b": 2, "a": [1, "x"], "n": null})");
    JsonIn in(doc);
    EXPECT_TRUE(in["missing"].is_null());
    EXPECT_FALSE(in.contains("missing"));
    EXPECT_TRUE(in.contains("n"));  // present, though null
    EXPECT_FALSE(in["a"].contains("b"));
    EXPECT_TRUE(in["a"]["b"].is_null());
    EXPECT_TRUE(in["a"].items().empty());
    EXPECT_EQ(in["a"][1].get<std::string>(), "x");
    EXPECT_EQ(in.value("b", 7), 2);
    EXPECT_EQ(in.value("missing", 7), 7);
    std::vector<std::string> keys;
    for (auto& [k, v] : in.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "n"}));
    EXPECT_EQ(jsonKind(in["b"]), "an integer");
    EXPECT_EQ(in["a"].dump(), R"([1,"x"])");
}

TEST(JsonOut, ReshapesAndCopiesParts) {
    json doc = 5;
    JsonOut out(doc);
    out["k"] = "v";  // a number becomes an object
    out["k"].append() = 1;  // a string becomes an array
    out["k"].append() = 2.5f;
    EXPECT_EQ(doc, json::parse(R"({"k": [1, 2.5]})"));
    out = JsonIn(doc["k"]);  // a part copied over the whole it belongs to
    EXPECT_EQ(doc, json::parse("[1, 2.5]"));
    JsonOut first = out.append();
    JsonOut second(doc[0]);
    second = first;  // assignment writes the value; it never re-points the view
    EXPECT_EQ(doc, json::parse("[null, 2.5, null]"));
}

}  // namespace
}  // namespace sr
