// The physics part of content/layers.json: gravity and which layers collide (docs/physics.md).

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/physics/physics_impl.h"

namespace sr {

namespace {

// What parsing yields before anything is applied. Bit y of collide[x] says layers x and y collide,
// and the array is kept symmetric. Gravity has its default here, so a file without that key sets
// gravity back to -9.81 on y.
struct Parsed {
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};
    std::array<uint32_t, 32> collide{};
};

// Carries on past bad entries so that one run reports as many problems as it can. Success means
// this call added no error; those already in the vector are not counted, hence the size taken
// first.
bool parseSettings(const nlohmann::json& j, const std::string& file, Parsed& out, std::vector<LoadError>& errors) {
    const size_t before = errors.size();
    auto err = [&](const std::string& path, const std::string& msg) { errors.push_back({file, path, msg}); };
    // Every pair collides until the two lists below say otherwise.
    out.collide.fill(0xFFFFFFFFu);
    if (!j.is_object()) {
        err("", "expected an object with \"layers\"");
        return false;
    }
    std::array<std::string, 32> names{};
    // A name's position is its layer number, so an entry that isn't a string leaves its slot empty
    // instead of shifting the rest. Entries past 32 are not read.
    if (j.contains("layers") && j["layers"].is_array())
        for (size_t i = 0; i < j["layers"].size() && i < 32; ++i)
            if (j["layers"][i].is_string()) names[i] = j["layers"][i].get<std::string>();
    // Gives 0 to 31 for a named layer, 32 for "*" where that is allowed, or -1 once the error is
    // recorded. With a duplicated name the lowest index wins.
    auto layerOf = [&](const nlohmann::json& n, const std::string& path, bool allowAll) -> int {
        if (n.is_string()) {
            const std::string s = n.get<std::string>();
            if (allowAll && s == "*") return 32;
            for (int i = 0; i < 32; ++i)
                if (!s.empty() && names[size_t(i)] == s) return i;
            err(path, "unknown layer '" + s + "' (not in \"layers\")");
            return -1;
        }
        err(path, std::string("expected a layer name") + (allowAll ? " or \"*\"" : "") + ", got " +
                      std::string(n.type_name()));
        return -1;
    };
    // Passing 32 for a side matches every layer. Both directions are written to keep the matrix
    // symmetric: setPair(3, 32, false) clears row 3 and also bit 3 of every other row.
    auto setPair = [&](int a, int b, bool on) {
        for (int x = 0; x < 32; ++x)
            for (int y = 0; y < 32; ++y) {
                if (!((a == 32 || a == x) && (b == 32 || b == y))) continue;
                if (on) {
                    out.collide[size_t(x)] |= 1u << y;
                    out.collide[size_t(y)] |= 1u << x;
                } else {
                    out.collide[size_t(x)] &= ~(1u << y);
                    out.collide[size_t(y)] &= ~(1u << x);
                }
            }
    };

    if (j.contains("gravity")) {
        const auto& g = j["gravity"];
        bool ok = g.is_array() && g.size() == 3;
        for (size_t i = 0; ok && i < 3; ++i) ok = g[i].is_number();
        if (!ok)
            err("/gravity", "expected a vec3 (an array of 3 numbers), e.g. [0, -9.81, 0]");
        else
            out.gravity = glm::vec3(g[0].get<float>(), g[1].get<float>(), g[2].get<float>());
    }
    // A layer listed here collides only with the layers named; applied before the ignore list.
    if (j.contains("collidesOnlyWith")) {
        const auto& c = j["collidesOnlyWith"];
        if (!c.is_object()) {
            err("/collidesOnlyWith", "expected an object {\"Layer\": [\"Other\", ...]}");
        } else {
            for (auto it = c.begin(); it != c.end(); ++it) {
                const std::string path = "/collidesOnlyWith/" + it.key();
                int a = layerOf(nlohmann::json(it.key()), path, false);
                if (a < 0) continue;
                if (!it.value().is_array()) {
                    err(path, "expected a list of layer names");
                    continue;
                }
                uint32_t allowed = 0;
                bool ok = true;
                for (size_t i = 0; i < it.value().size(); ++i) {
                    int b = layerOf(it.value()[i], path + "/" + std::to_string(i), true);
                    // The loop goes on after a bad name so each one is reported, but the whole
                    // entry is then dropped.
                    if (b < 0) ok = false;
                    else allowed |= b == 32 ? 0xFFFFFFFFu : 1u << b;
                }
                if (!ok) continue;
                // Sets all 32 pairs, on or off. If layer 2 lists layers 0 and 5, allowed is 33:
                // those two pairs go on and the other 30 go off, layer 2 with itself included.
                // When two listed layers disagree about their pair, the one visited later decides.
                for (int b = 0; b < 32; ++b) setPair(a, b, (allowed >> b) & 1u);
            }
        }
    }
    if (j.contains("ignoreCollisions")) {
        const auto& list = j["ignoreCollisions"];
        if (!list.is_array()) {
            err("/ignoreCollisions", "expected a list of layer pairs, e.g. [[\"Player\", \"Ground\"]]");
        } else {
            for (size_t i = 0; i < list.size(); ++i) {
                const std::string path = "/ignoreCollisions/" + std::to_string(i);
                const auto& p = list[i];
                if (!p.is_array() || p.size() != 2) {
                    err(path, "expected a pair of layer names, e.g. [\"Player\", \"Ground\"]");
                    continue;
                }
                // Both names are looked up before either is tested, so two bad names give two
                // errors.
                int a = layerOf(p[0], path + "/0", true);
                int b = layerOf(p[1], path + "/1", true);
                if (a >= 0 && b >= 0) setPair(a, b, false);
            }
        }
    }
    return errors.size() == before;
}

}  // namespace

std::vector<LoadError> PhysicsWorld::checkSettings(const nlohmann::json& layersFile, const std::string& file) {
    std::vector<LoadError> errors;
    Parsed p;
    parseSettings(layersFile, file, p, errors);
    return errors;
}

// All or nothing: on failure the errors are logged, and appended to the caller's list if there is
// one, while gravity and layers stay as they were.
bool PhysicsWorld::configure(const nlohmann::json& layersFile, std::vector<LoadError>* errors,
                             const std::string& file) {
    std::vector<LoadError> local;
    Parsed p;
    if (!parseSettings(layersFile, file, p, local)) {
        for (auto& e : local) Log::error(e.format());
        if (errors) errors->insert(errors->end(), local.begin(), local.end());
        return false;
    }
    setGravity(p.gravity);
    // Each pair comes up twice, as (a, b) and (b, a). The symmetric matrix makes both calls agree,
    // so the second returns early; otherwise it would undo the first.
    for (int a = 0; a < 32; ++a)
        for (int b = 0; b < 32; ++b) setLayersCollide(a, b, (p.collide[size_t(a)] >> b) & 1u);
    return true;
}

}  // namespace sr
