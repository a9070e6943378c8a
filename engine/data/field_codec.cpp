#include "engine/data/field_codec.h"

namespace sr {

bool parseColor(const json& j, glm::vec4& out, std::string& err) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if (!s.empty() && s[0] == '#' && (s.size() == 7 || s.size() == 9) &&
            s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
            auto byte = [&](size_t i) { return float(std::stoi(s.substr(i, 2), nullptr, 16)) / 255.0f; };
            out = glm::vec4(byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f);
            return true;
        }
        err = "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got \"" + s + "\"";
        return false;
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        glm::vec4 c(1.0f);
        for (size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) return err = "expected a colour: element " + std::to_string(i) + " is " + jsonKind(j[i]), false;
            if (!finiteFloat(j[i], c[int(i)]))
                return err = "expected a colour: element " + std::to_string(i) + " is not a finite number", false;
        }
        out = c;
        return true;
    }
    err = "expected a colour ([r, g, b, a] in 0..1 or \"#RRGGBB\"), got " + jsonKind(j);
    return false;
}

bool FieldCodec<LayerMask>::read(const json& j, LayerMask& v, LoadContext& ctx, std::string& err) {
    if (j.is_number_unsigned() || j.is_number_integer()) {
        // A negative or wider number is not a mask: it would set bits nobody wrote.
        if (j.is_number_integer() && !j.is_number_unsigned() && j.get<int64_t>() < 0)
            return err = "expected a bit mask from 0 to 4294967295 or a list of layer names, got " + j.dump(), false;
        if (j.get<uint64_t>() > 0xFFFFFFFFull)
            return err = "expected a bit mask from 0 to 4294967295 or a list of layer names, got " + j.dump(), false;
        v.bits = uint32_t(j.get<uint64_t>());
        return true;
    }
    if (j.is_string() && j.get<std::string>() == "Everything") return v = LayerMask::all(), true;
    if (!j.is_array()) return err = "expected a list of layer names, got " + jsonKind(j), false;
    v.bits = 0;
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_string()) return err = "expected a layer name, got " + jsonKind(j[i]), false;
        std::string n = j[i].get<std::string>();
        int idx = ctx.content() ? ctx.content()->layerIndex(n) : (ctx.world() ? ctx.world()->layerIndex(n) : -1);
        if (idx < 0) return err = "unknown layer '" + n + "' (see layers.json)", false;
        v.bits |= 1u << idx;
    }
    return true;
}

}  // namespace sr
