// Component side of the façade: each change is handed to the physics world the object lives in.
// Without a PhysicsWorld in the World (tools, validation) the components only hold their values.

#include "engine/core/game_object.h"
#include "engine/physics/physics_impl.h"

namespace sr {

namespace {
// Gives null when the component's World has no PhysicsWorld. The enable handlers look the world up
// here, while later changes go through rec_.
physics_detail::Impl* implOf(Component& c) {
    PhysicsWorld* pw = PhysicsWorld::of(c.world());
    return pw ? &pw->impl() : nullptr;
}
}  // namespace

// --- Collider ---

// Changes go through the record's world, never through the World's system list: the World may
// already be going when a component is destroyed.
Collider::~Collider() {
    if (rec_) rec_->impl->colliderDestroyed(*this);
}

void Collider::setCenter(const glm::vec3& c) {
    center_ = c;
    // No equality test here, unlike setTrigger, so setting the same centre again still reports a
    // shape change.
    shapeChanged();
}

void Collider::setTrigger(bool trigger) {
    if (isTrigger_ == trigger) return;
    isTrigger_ = trigger;
    shapeChanged();
}

void Collider::shapeChanged() {
    // Without a record the new value is just kept in the component's fields.
    if (rec_) rec_->impl->colliderShapeChanged(*this);
}

RigidBody* Collider::attachedRigidBody() const {
    // Starts at the collider's own object and climbs to the root. A disabled body is passed over:
    // with a disabled one on the arm and an enabled one on the torso, the torso's is returned.
    for (Transform* t = &transform(); t; t = t->parent())
        if (auto* rb = t->gameObject().getComponent<RigidBody>(); rb && rb->isActiveAndEnabled()) return rb;
    return nullptr;
}

void Collider::onEnable() {
    if (auto* impl = implOf(*this)) impl->colliderEnabled(*this);
}

void Collider::onDisable() {
    if (rec_) rec_->impl->colliderDisabled(*this);
}

void Collider::onDestroy() {
    if (rec_) rec_->impl->colliderDestroyed(*this);
}

// --- RigidBody ---

RigidBody::~RigidBody() {
    if (rec_) rec_->impl->bodyDestroyed(*this);
}

void RigidBody::propertiesChanged() {
    // With no record, velocity_ and angularVelocity_ already hold the current values.
    if (!rec_) return;
    // The Bullet body is rebuilt before the next step; keep its motion meanwhile.
    velocity_ = velocity();
    angularVelocity_ = angularVelocity();
    // Must come after both reads: liveBody rejects a dirty record, and velocity() would then
    // return the older stored value.
    rec_->impl->bodyChanged(*this);
}

void RigidBody::setMass(float m) {
    mass_ = m;
    propertiesChanged();
}
void RigidBody::setKinematic(bool k) {
    // Without this return, setKinematic(false) on a body that is already simulated would stop it
    // dead.
    if (isKinematic_ == k) return;
    isKinematic_ = k;
    propertiesChanged();
    // Comes after propertiesChanged, which would otherwise copy the live velocity back over the
    // zeros. A body leaving kinematic mode starts from rest.
    if (!k) velocity_ = angularVelocity_ = glm::vec3(0.0f);
}
void RigidBody::setUseGravity(bool g) {
    useGravity_ = g;
    propertiesChanged();
}
void RigidBody::setDrag(float d) {
    drag_ = d;
    propertiesChanged();
}
void RigidBody::setAngularDrag(float d) {
    angularDrag_ = d;
    propertiesChanged();
}
void RigidBody::setConstraints(uint32_t flags) {
    // Bits outside FreezeAll are dropped.
    constraints_.bits = flags & RigidbodyConstraints::FreezeAll;
    propertiesChanged();
}

namespace {
// The Bullet body, only while it is in the simulation and up to date. In every other case callers
// fall back on the stored fields or do nothing.
btRigidBody* liveBody(physics_detail::BodyRec* rec) {
    return rec && rec->inSim && rec->body && !rec->dirty ? rec->body.get() : nullptr;
}
// Zeroes the frozen components: with X and Z frozen, (1, 2, 3) becomes (0, 2, 0).
glm::vec3 maskLinear(uint32_t c, glm::vec3 v) {
    if (c & RigidbodyConstraints::FreezePositionX) v.x = 0;
    if (c & RigidbodyConstraints::FreezePositionY) v.y = 0;
    if (c & RigidbodyConstraints::FreezePositionZ) v.z = 0;
    return v;
}
glm::vec3 maskAngular(uint32_t c, glm::vec3 v) {
    if (c & RigidbodyConstraints::FreezeRotationX) v.x = 0;
    if (c & RigidbodyConstraints::FreezeRotationY) v.y = 0;
    if (c & RigidbodyConstraints::FreezeRotationZ) v.z = 0;
    return v;
}
}  // namespace

glm::vec3 RigidBody::velocity() const {
    if (auto* b = liveBody(rec_)) return physics_detail::toGlm(b->getLinearVelocity());
    return velocity_;
}

void RigidBody::setVelocity(const glm::vec3& v) {
    if (isKinematic_) return;
    // Stored even when there is no live body, so velocity() returns the masked value in the
    // meantime.
    velocity_ = maskLinear(constraints_.bits, v);
    if (auto* b = liveBody(rec_)) {
        b->setLinearVelocity(physics_detail::toBt(velocity_));
        // Bullet does not wake a sleeping body when its velocity is set.
        b->activate(true);
    }
}

glm::vec3 RigidBody::angularVelocity() const {
    if (auto* b = liveBody(rec_)) return physics_detail::toGlm(b->getAngularVelocity());
    return angularVelocity_;
}

void RigidBody::setAngularVelocity(const glm::vec3& w) {
    if (isKinematic_) return;
    angularVelocity_ = maskAngular(constraints_.bits, w);
    if (auto* b = liveBody(rec_)) {
        b->setAngularVelocity(physics_detail::toBt(angularVelocity_));
        b->activate(true);
    }
}

void RigidBody::addForce(const glm::vec3& f) {
    if (auto* b = liveBody(rec_)) {
        // Bullet adds this to the force gathered for the step. With no live body the force is
        // dropped, not kept for later as a velocity would be.
        b->applyCentralForce(physics_detail::toBt(f));
        b->activate(true);
    }
}

bool RigidBody::isSleeping() const {
    auto* b = liveBody(rec_);
    // A body that is not live counts as not sleeping.
    return b && !b->isActive();
}

void RigidBody::wakeUp() {
    if (auto* b = liveBody(rec_)) b->activate(true);
}

void RigidBody::onEnable() {
    if (auto* impl = implOf(*this)) impl->bodyEnabled(*this);
}

void RigidBody::onDisable() {
    if (rec_) {
        // Saved before the body leaves the simulation, so velocity() keeps answering with the last
        // motion.
        velocity_ = velocity();
        angularVelocity_ = angularVelocity();
        rec_->impl->bodyDisabled(*this);
    }
}

void ConstantForce::onEnable() {
    // Only enabling is reported; this class has no onDisable, and the same holds for
    // CharacterJoint.
    if (auto* impl = implOf(*this)) impl->forceEnabled(*this);
}

void CharacterJoint::onEnable() {
    if (auto* impl = implOf(*this)) impl->jointEnabled(*this);
}

void RigidBody::onDestroy() {
    if (rec_) rec_->impl->bodyDestroyed(*this);
}

}  // namespace sr
