/*
 * Registers the six render component types by calling each one's reflect(), whose bodies are in
 * render_components.cpp, and binds the texture and material asset kinds to their loaders. The two
 * functions share no state, so neither depends on the other having run.
 */
#include "engine/render/render_types.h"

#include "engine/data/content.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particles.h"
#include "engine/render/scene_settings.h"
#include "engine/data/texture_asset.h"
#include "engine/render/trail.h"

namespace sr {

void registerRenderTypes(TypeRegistry& r) {
    MeshRenderer::reflect(r);
    Light::reflect(r);
    Camera::reflect(r);
    SceneSettings::reflect(r);
    TrailRenderer::reflect(r);
    ParticleEmitter::reflect(r);
}

void registerRenderAssets(Content& content) {
    content.registerAssetKind(TextureAsset::kAssetKind, "textures", loadTextureAsset);
    content.registerAssetKind(Material::kAssetKind, "materials", loadMaterialAsset);
}

}  // namespace sr
