/*
 * Stores material properties by name and builds materials from JSON definitions. A few names are
 * backed by fields of the render data, which the getters read first; other names live only in the
 * maps. The loader goes through the same setters for colours, floats and textures, so a loaded
 * property and one set at run time end up in the same place. The field codec then hands out the
 * loaded object itself, not a copy, so a change through one holder is seen by the others.
 */
#include "engine/render/material.h"

#include "engine/data/asset_reader.h"

namespace sr {

void Material::setColor(const std::string& property, const glm::vec4& c) {
    if (property == "_Color") data_.color = c;
    else if (property == "_SColor") data_.shadeColor = c;
    else if (property == "_EmissionColor") data_.emission = glm::vec3(c);
    // Built-in names are stored here as well, but getColor answers them from data_, so a write
    // made through data() is still what the caller reads back.
    colors_[property] = c;
}

glm::vec4 Material::getColor(const std::string& property) const {
    if (property == "_Color") return data_.color;
    if (property == "_SColor") return data_.shadeColor;
    // The render data keeps no alpha for emission: a colour set with alpha 0.5 reads back with
    // alpha 1.
    if (property == "_EmissionColor") return glm::vec4(data_.emission, 1.0f);
    auto it = colors_.find(property);
    return it == colors_.end() ? glm::vec4(0.0f) : it->second;
}

bool Material::hasColor(const std::string& property) const {
    // The built-in names count as present even if nobody has set them, since data_ holds a value
    // for them.
    return property == "_Color" || property == "_SColor" || property == "_EmissionColor" || colors_.count(property);
}

void Material::setTexture(const std::string& property, render::TexturePtr texture) {
    // This must copy before the next line moves the pointer away.
    if (property == "_MainTex") data_.mainTex = texture;
    textures_[property] = std::move(texture);
}

render::TexturePtr Material::getTexture(const std::string& property) const {
    if (property == "_MainTex") return data_.mainTex;
    auto it = textures_.find(property);
    return it == textures_.end() ? nullptr : it->second;
}

void Material::setFloat(const std::string& property, float v) { floats_[property] = v; }

float Material::getFloat(const std::string& property, float fallback) const {
    auto it = floats_.find(property);
    return it == floats_.end() ? fallback : it->second;
}

std::shared_ptr<const void> loadMaterialAsset(const nlohmann::json& def, const std::string& name, LoadContext& ctx) {
    AssetReader in(def, ctx, "material",
                   {"color", "shadeColor", "emission", "mainTex", "tiling", "offset", "unlit", "transparent", "colors",
                    "floats", "textures"});
    auto m = std::make_shared<Material>();
    m->assetName = name;
    Color c;
    if (in.get("color", c)) m->setColor("_Color", c);
    if (in.get("shadeColor", c)) m->setColor("_SColor", c);
    glm::vec3 e;
    if (in.get("emission", e)) m->data().emission = e;
    TextureAssetPtr tex;
    if (in.get("mainTex", tex)) m->setTexture("_MainTex", tex);
    in.get("tiling", m->data().tiling);
    in.get("offset", m->data().offset);
    in.get("unlit", m->data().unlit);
    in.get("transparent", m->data().transparent);
    // Other properties by shader-property name.
    auto readMap = [&](const char* key, auto&& each) {
        if (!in.has(key)) return;
        PathScope s(ctx, key);
        const auto& obj = in.at(key);
        if (!obj.is_object()) {
            ctx.error("expected an object of property names, got " + jsonKind(obj));
            return;
        }
        // These entries are applied after the top-level fields, so "_Color" under "colors"
        // replaces what "color" set.
        for (auto& [prop, v] : obj.items()) {
            PathScope p(ctx, prop);
            each(prop, v);
        }
    };
    readMap("colors", [&](const std::string& prop, JsonIn v) {
        glm::vec4 col;
        std::string err;
        if (parseColor(v, col, err)) m->setColor(prop, col);
        else ctx.error(err);
    });
    readMap("floats", [&](const std::string& prop, JsonIn v) {
        float f;
        std::string err;
        if (FieldCodec<float>::read(v, f, ctx, err)) m->setFloat(prop, f);
        else ctx.error(err);
    });
    readMap("textures", [&](const std::string& prop, JsonIn v) {
        std::string err;
        // Without content to look names up in, p is null and err stays empty, so the texture is
        // skipped without an error.
        auto p = ctx.content() ? readAssetRef(TextureAsset::kAssetKind, v, ctx, err) : nullptr;
        if (p) m->setTexture(prop, std::static_pointer_cast<const TextureAsset>(p));
        else if (!err.empty()) ctx.error(err);
    });
    if (!in.ok()) return nullptr;
    return m;
}

bool FieldCodec<std::shared_ptr<Material>>::read(JsonIn j, std::shared_ptr<Material>& v, LoadContext& ctx,
                                                 std::string& err) {
    // Null is a valid value that clears the field; a failed lookup instead returns false and
    // leaves v as it was.
    if (j.is_null()) return v = nullptr, true;
    auto p = readAssetRef(Material::kAssetKind, j, ctx, err);
    if (!p) return false;
    // The loader made it as a mutable Material; the content only stores it as const void.
    v = std::const_pointer_cast<Material>(std::static_pointer_cast<const Material>(p));
    return true;
}

void FieldCodec<std::shared_ptr<Material>>::write(const std::shared_ptr<Material>& v, JsonOut j) {
    // Only the name is written, so colours or textures changed at run time are not part of the
    // output.
    if (v) j = v->assetName;
    else j = nullptr;
}

}  // namespace sr
