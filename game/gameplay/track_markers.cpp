/*
 * Each marker here reacts to a trigger entry, filters the other collider by its tag and then hands
 * the effect on: to a loose cube, to the player instance, to its own sound and particles, or to
 * the HUD. The magnet alone has a timed life, begun by Activate and closed by a delayed Deactive.
 */
#include "game/gameplay/track_markers.h"

#include "engine/anim/animation.h"
#include "engine/data/type_builder.h"
#include "engine/physics/collider.h"
#include "engine/render/particles.h"
#include "game/effects/hyper_audio.h"
#include "game/gameplay/box.h"
#include "game/gameplay/player_controller.h"
#include "game/ui/ui_manager.h"

namespace sr {

// --- Magnet ---

void Magnet::reflect(TypeRegistry& r) {
    TypeBuilder<Magnet>(r, "Magnet")
        .field("Duration", &Magnet::Duration)
        .field("Col", &Magnet::Col)
        .field("MagnetObj", &Magnet::MagnetObj)
        .field("PS", &Magnet::PS)
        .op("Deactive", &Magnet::Deactive);
}

void Magnet::awake() { Anim = MagnetObj ? MagnetObj->getComponent<Animation>() : nullptr; }

void Magnet::Activate(Transform* AttachTarget) {
    if (PS) PS->play(true);
    transform().setParent(AttachTarget, true);
    if (MagnetObj) MagnetObj->transform().setLocalEulerAngles(glm::vec3(90, 0, 0));
    // Set after the parent change, so the offset counts in AttachTarget's space and not in that of
    // the old parent.
    transform().setLocalPosition(glm::vec3(0, 0, -2));
    if (Anim) Anim->stop();
    IsActive = true;
    if (Col) Col->setEnabled(true);
    // The delayed call finds Deactive by its text name, so this string and the op registered in
    // reflect have to change together.
    world().invoke(*this, "Deactive", Duration);
}

void Magnet::Deactive() {
    if (PS) PS->stop(true);
    IsActive = false;
    if (Col) Col->setEnabled(false);
    gameObject().setActive(false);
}

void Magnet::onTriggerEnter(Collider& other) {
    if (!other.gameObject().compareTag("Collectible")) return;
    if (Box* box = other.gameObject().getComponent<Box>()) box->GoToPlayer();
}

// --- TurnPoint ---

void TurnPoint::reflect(TypeRegistry& r) { TypeBuilder<TurnPoint>(r, "TurnPoint").field("IsToRight", &TurnPoint::IsToRight); }

void TurnPoint::onTriggerEnter(Collider& other) {
    if (!other.gameObject().compareTag("Player") || IsUsed) return;
    // Marked before the turn is requested, so a second player collider entering the same volume
    // cannot add another quarter turn.
    IsUsed = true;
    if (PlayerController* p = PlayerController::Instance.get()) p->Turn(IsToRight);
}

// --- CheckPoint ---

void CheckPoint::reflect(TypeRegistry& r) {
    TypeBuilder<CheckPoint>(r, "CheckPoint")
        .field("Confetti", &CheckPoint::Confetti)
        .field("AudioEvent", &CheckPoint::AudioEvent);
}

void CheckPoint::awake() { Anim = gameObject().getComponent<Animation>(); }

void CheckPoint::onTriggerEnter(Collider& other) {
    if (!other.gameObject().compareTag("Player")) return;
    if (AudioEvent) AudioEvent->PlayClip();
    if (Confetti) Confetti->play();
    if (Anim) {
        // Again from the start on every pass, also while the last one is still playing.
        Anim->play("Flag_stand");
        Anim->rewind("Flag_stand");
    }
}

// --- ProgressEnd ---

void ProgressEnd::reflect(TypeRegistry& r) { TypeBuilder<ProgressEnd>(r, "ProgressEnd"); }

void ProgressEnd::onTriggerEnter(Collider& other) {
    // This tag differs from the "Player" that turn points and checkpoints test, so the bar fills
    // on the character's own collider.
    if (!other.gameObject().compareTag("PlayerObj")) return;
    if (UIManager* ui = UIManager::Instance.get()) ui->FinishProgressBar();
}

}  // namespace sr
