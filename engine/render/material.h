#pragma once
// Materials as assets (kind "material", content/materials/*.json). A material is shared by
// reference: every renderer naming "cube" holds the same Material, so setting its "_MainTex" or
// "_Color" at run time shows on all of them at once (and stays for the rest of the run, since the
// content keeps the asset).
//
//   {"color": "#FFCC33", "mainTex": "checker", "tiling": [2, 2], "shadeColor": [0.2, 0.1, 0.3, 1]}
//
// Properties go by shader-property name: "_Color", "_SColor" (shade colour), "_EmissionColor",
// "_MainTex"; any other name is kept and can be read back (the sky reads "_TopColor",
// "_HorizonColor", "_BottomColor").

#include <map>
#include <memory>
#include <string>

#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>

#include "engine/core/color.h"
#include "engine/data/field_codec_fwd.h"
#include "engine/render/render_list.h"
#include "engine/data/texture_asset.h"

namespace sr {

class Material {
public:
    static constexpr const char* kAssetKind = "material";
    std::string assetName;

    void setColor(const std::string& property, const glm::vec4& c);
    glm::vec4 getColor(const std::string& property) const;
    bool hasColor(const std::string& property) const;
    void setTexture(const std::string& property, render::TexturePtr texture);
    render::TexturePtr getTexture(const std::string& property) const;
    void setFloat(const std::string& property, float v);
    float getFloat(const std::string& property, float fallback = 0.0f) const;

    // Shorthands for "_Color" and "_MainTex".
    glm::vec4 color() const { return data_.color; }
    void setColor(const glm::vec4& c) { setColor("_Color", c); }
    render::TexturePtr mainTexture() const { return data_.mainTex; }
    void setMainTexture(render::TexturePtr t) { setTexture("_MainTex", std::move(t)); }

    // What the renderer draws with; stable address for the material's life.
    const render::MaterialData& data() const { return data_; }
    render::MaterialData& data() { return data_; }

private:
    render::MaterialData data_;
    std::map<std::string, glm::vec4> colors_;
    std::map<std::string, render::TexturePtr> textures_;
    std::map<std::string, float> floats_;
};
using MaterialPtr = std::shared_ptr<Material>;

std::shared_ptr<const void> loadMaterialAsset(const nlohmann::json& def, const std::string& name, LoadContext& ctx);

// A material field holds the shared, changeable material (the asset the content caches).
template <>
struct FieldCodec<std::shared_ptr<Material>> {
    static std::string name() { return "material name"; }
    static bool read(JsonIn j, std::shared_ptr<Material>& v, LoadContext& ctx, std::string& err);
    static void write(const std::shared_ptr<Material>& v, JsonOut j);
};

}  // namespace sr
