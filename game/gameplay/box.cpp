#include "game/gameplay/box.h"

#include <algorithm>

#include "engine/data/type_builder.h"
#include "engine/physics/collision.h"
#include "engine/render/particles.h"
#include "game/gameplay/player_controller.h"

namespace sr {

namespace {
// How far below zero the dot of contact normal and heading must be to count as head-on.
constexpr float kSquare = 1e-3f;
}  // namespace

void Box::reflect(TypeRegistry& r) {
    TypeBuilder<Box>(r, "Box")
        .field("MoveDuration", &Box::MoveDuration)
        .field("PS", &Box::PS)
        .op("GoToPlayer", &Box::GoToPlayer)
        .op("Collect", &Box::Collect)
        .op("DestroyBox", &Box::DestroyBox);
}

void Box::update() {
    if (!IsFollwoing) return;
    time += world().clock().deltaTime;
    PlayerController* player = PlayerController::Instance.get();
    if (!player || !player->Graphics) return;
    float f = MoveDuration > 0 ? std::clamp(time / MoveDuration, 0.0f, 1.0f) : 1.0f;
    transform().setPosition(glm::mix(Startpos, player->Graphics->transform().position(), f));
}

void Box::GoToPlayer() {
    Startpos = transform().position();
    time = 0.0f;
    IsFollwoing = true;
    setFrameCallbacksOn(kUpdate);
}

void Box::Collect() {
    if (PS) PS->play();
    time = 0.0f;
    IsFollwoing = false;
    setFrameCallbacksOn(0);
}

void Box::DestroyBox() { gameObject().setActive(false); }

void Box::onCollisionEnter(const Collision& collision) {
    Collider* other = collision.collider;
    if (!other) return;
    PlayerController* player = PlayerController::Instance.get();
    const GameObject& o = other->gameObject();
    if (o.compareTag("Wall") || o.compareTag("Finish")) {
        // Only a head-on hit counts: the contact normal points from the obstacle towards this
        // cube, so against the cube's own forward direction. A side or top contact is square to
        // the heading, but after a turn the heading carries rounding (about 1e-7 off an axis), so
        // "square" must not read as a hair below zero.
        if (!collision.contacts.empty() && glm::dot(collision.contacts[0].normal, transform().forward()) < -kSquare)
            if (player) player->DropBox(&gameObject(), *other);
    }
    if (o.compareTag("Lava")) {
        if (player) player->DropBox(&gameObject(), *other);
        gameObject().setActive(false);
    }
}

}  // namespace sr
