/*
 * Hands the two components' reflection to the type registry, and one loader for each animation
 * asset kind to the content store.
 */
#include "engine/anim/anim_types.h"

#include "engine/anim/animation.h"
#include "engine/anim/animator.h"
#include "engine/data/content.h"

namespace sr {

void registerAnimTypes(TypeRegistry& r) {
    Animation::reflect(r);
    Animator::reflect(r);
}

void registerAnimAssets(Content& content) {
    content.registerAssetKind(AnimationClip::kAssetKind, "clips", loadClipAsset);
    content.registerAssetKind(AnimatorController::kAssetKind, "controllers", loadControllerAsset);
}

}  // namespace sr
