/*
 * Builds small hierarchies in a bare world and checks the poses that come out of them. Local
 * position, rotation and scale are set on each transform; world values are read back through the
 * parent chain and compared with numbers worked out by hand or with a plain recomputation from the
 * local values. Changes are made after earlier reads, so a kept world value that was not refreshed
 * shows up as a wrong result. The remaining tests cover the watch list that collects moved
 * transforms, the refusal of cycles, and the blending of rotations.
 */
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/world.h"

namespace sr {
namespace {

// Compares each component on its own; the tolerance covers float rounding from angles turned into
// quaternions and matrices.
void expectNear(glm::vec3 a, glm::vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Fixes the handedness and the unit: angles are in degrees, forward is +z and right is +x. A
// quarter turn about y takes +z to +x and +x to -z.
TEST(Transform, PlusNinetyDegreesAboutUpTurnsForwardIntoRight) {
    TypeRegistry reg;
    World w(reg);
    Transform& t = w.createObject("t")->transform();
    t.setLocalEulerAngles({0, 90, 0});
    expectNear(t.forward(), {1, 0, 0});
    expectNear(t.right(), {0, 0, -1});
    expectNear(t.up(), {0, 1, 0});
}

TEST(Transform, ReparentingKeepsOrDropsTheWorldPoseAsAsked) {
    TypeRegistry reg;
    World w(reg);
    Transform& parent = w.createObject("parent")->transform();
    parent.setLocalPosition({10, 0, 0});
    parent.setLocalEulerAngles({0, 90, 0});
    parent.setLocalScale({2, 2, 2});

    // The parent is scaled by 2, so keeping the world pose means a local scale of 0.5 as well as a
    // new local position and rotation; lossyScale then reads 1 again.
    Transform& kept = w.createObject("kept")->transform();
    kept.setLocalPosition({1, 2, 3});
    kept.setParent(&parent, true);
    expectNear(kept.position(), {1, 2, 3});
    EXPECT_NEAR(kept.lossyScale().x, 1.0f, 1e-5f);

    Transform& moved = w.createObject("moved")->transform();
    moved.setLocalPosition({0, 0, 1});
    moved.setParent(&parent, false);
    expectNear(moved.localPosition(), {0, 0, 1});
    // The local (0, 0, 1) is scaled to (0, 0, 2), turned to (2, 0, 0) and moved by the parent's
    // (10, 0, 0).
    expectNear(moved.position(), {12, 0, 0});  // scaled by 2, turned right

    // Moving the parent moves the children and changes their version.
    uint64_t v = kept.version();
    parent.translate({0, 5, 0});
    expectNear(kept.position(), {1, 7, 3});
    // The version is compared for change only, so nothing here depends on how far it moves.
    EXPECT_NE(kept.version(), v);

    kept.setParent(nullptr, true);
    expectNear(kept.position(), {1, 7, 3});
    // Only the second child is left; the first was detached above and kept its world position.
    EXPECT_EQ(parent.childCount(), 1u);
}

// The world rotation is kept between asks: every change above a transform, or to it, shows in the
// next ask (read before each change, so a stale one would be what comes back).
TEST(Transform, AWorldRotationFollowsEveryChangeAboveItOrToIt) {
    TypeRegistry reg;
    World w(reg);
    Transform& root = w.createObject("root")->transform();
    Transform& mid = w.createObject("mid", &root)->transform();
    Transform& leaf = w.createObject("leaf", &mid)->transform();
    Transform& other = w.createObject("other")->transform();
    other.setLocalEulerAngles({0, 0, 30});
    leaf.setLocalEulerAngles({10, 0, 0});
    // The reference result: it starts at the transform's own rotation and puts each ancestor's on
    // the left on the way up, using no stored world value.
    const auto fromScratch = [](const Transform& t) {
        glm::quat q = t.localRotation();
        for (const Transform* p = t.parent(); p; p = p->parent()) q = p->localRotation() * q;
        return glm::normalize(q);
    };
    // The changes build on one another in this order. After the fifth, for instance, mid hangs
    // under other, which is what gives the sixth a parent to move it away from.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"root turned", [&] { root.setLocalEulerAngles({0, 90, 0}); }},
        {"root turned about an axis", [&] { root.rotateLocal(glm::vec3(1, 0, 0), 45); }},
        {"mid given a world rotation", [&] { mid.setRotation(glm::angleAxis(0.7f, glm::vec3(0, 0, 1))); }},
        {"leaf turned", [&] { leaf.setLocalEulerAngles({0, 0, 60}); }},
        {"mid moved to another parent, keeping its pose", [&] { mid.setParent(&other, true); }},
        {"mid moved to another parent, keeping its local pose", [&] { mid.setParent(&root, false); }},
        {"leaf made a root", [&] { leaf.setParent(nullptr, true); }},
    };
    for (const auto& [name, change] : changes) {
        (void)leaf.rotation();
        (void)mid.rotation();
        change();
        const glm::quat got = leaf.rotation(), want = fromScratch(leaf);
        // q and -q are the same rotation, so the dot product may be 1 or -1; its absolute value is
        // what has to be near 1.
        EXPECT_NEAR(std::abs(glm::dot(got, want)), 1.0f, 1e-5f) << name;
    }
}

// The world matrix is built as an affine product: it must give exactly what the full product of
// translate, rotate and scale matrices through the hierarchy gives (the game's replays rely on it).
TEST(Transform, TheWorldMatrixIsExactlyTheProductOfEachLevelsMatrices) {
    TypeRegistry reg;
    World w(reg);
    Transform& root = w.createObject("root")->transform();
    Transform& mid = w.createObject("mid", &root)->transform();
    Transform& leaf = w.createObject("leaf", &mid)->transform();
    // The reference product. Each ancestor is inserted at the front, so the chain runs from the
    // root down and the root's matrix ends up leftmost.
    const auto full = [](const Transform& t) {
        glm::mat4 m(1.0f);
        std::vector<const Transform*> chain;
        for (const Transform* p = &t; p; p = p->parent()) chain.insert(chain.begin(), p);
        for (const Transform* p : chain)
            m = m * (glm::translate(glm::mat4(1.0f), p->localPosition()) * glm::mat4_cast(p->localRotation()) *
                     glm::scale(glm::mat4(1.0f), p->localScale()));
        return m;
    };
    struct Pose {
        const char* name;
        glm::vec3 pos, euler, scale;
    };
    const Pose poses[] = {
        {"identity", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
        {"moved", {3.25f, -1.5f, 100.0f}, {0, 0, 0}, {1, 1, 1}},
        {"turned on every axis", {0.1f, 0.2f, 0.3f}, {17, 243, 301}, {1, 1, 1}},
        {"scaled unevenly and turned", {-7, 0.5f, 2}, {33, 12, 87}, {0.5f, 3, 1.25f}},
        {"mirrored", {1, 1, 1}, {0, 90, 0}, {-1, 2, 1}},
    };
    // Every pose is paired with every other and with itself, 25 pairs in all, so uneven scales and
    // mirrors also meet rotations on the level below.
    for (const Pose& a : poses)
        for (const Pose& b : poses) {
            root.setLocalPosition(a.pos);
            root.setLocalEulerAngles(a.euler);
            root.setLocalScale(a.scale);
            mid.setLocalPosition(b.pos);
            mid.setLocalEulerAngles(b.euler);
            mid.setLocalScale(b.scale);
            // The leaf mixes both poses to get values of its own. With mirrored over moved, its
            // position is (0.5 + 3.25, 0.5 - 1.5, 0.5 + 100) = (3.75, -1, 100.5). Its scale stays
            // as created.
            leaf.setLocalPosition(a.pos * 0.5f + b.pos);
            leaf.setLocalEulerAngles(b.euler - a.euler);
            for (const Transform* t : {&root, &mid, &leaf}) {
                const glm::mat4 got = t->localToWorld(), want = full(*t);
                // glm stores columns, so the first index is the column. The comparison is exact on
                // purpose: regrouping the float operations could change the last bit and would
                // fail here.
                for (int c = 0; c < 4; ++c)
                    for (int r = 0; r < 4; ++r)
                        EXPECT_EQ(got[c][r], want[c][r]) << a.name << " / " << b.name << " at [" << c << "][" << r << "]";
            }
        }
}

// A watched transform puts itself on the watch's list when its world pose or layer changes, and is
// listed once however many changes follow until the list is taken.
TEST(Transform, AWatchHearsEachMovedTransformOnceAndForgetsOnesThatGo) {
    TypeRegistry reg;
    World w(reg);
    TransformWatch watch;
    GameObject* parent = w.createObject("parent");
    GameObject* child = w.createObject("child", &parent->transform());
    GameObject* other = w.createObject("other");
    child->transform().watch(&watch);
    other->transform().watch(&watch);
    // Copies the list, calls takeMoved on each entry and then clears it, which is what lets a
    // transform be queued again at its next change.
    const auto take = [&] {
        std::vector<Transform*> out = watch.moved;
        for (Transform* t : out) t->takeMoved();
        watch.moved.clear();
        return out;
    };
    EXPECT_EQ(take().size(), 2u) << "queued when first watched";
    EXPECT_TRUE(take().empty()) << "nothing moved since";

    // The parent is not watched itself; its two changes must reach the watched child and still
    // give a single entry.
    parent->transform().setLocalPosition({1, 0, 0});
    parent->transform().setLocalRotation(glm::angleAxis(1.0f, glm::vec3(0, 1, 0)));
    EXPECT_EQ(take(), (std::vector<Transform*>{&child->transform()})) << "a parent's moves, once";
    other->setLayer(3);
    EXPECT_EQ(take(), (std::vector<Transform*>{&other->transform()})) << "a layer change counts";

    // Puts the transform on the list first, so that its destruction has an entry to remove. A
    // pointer left behind would dangle.
    other->transform().setLocalPosition({0, 2, 0});
    w.destroy(other);
    w.frame(0.02f);
    EXPECT_TRUE(watch.moved.empty()) << "a freed transform leaves the list";
    // The watch was declared after the world and so is destroyed before it; the child must let go
    // of it while both exist. The parent's next move shows that nothing is queued any more.
    child->transform().unwatch();
    parent->transform().setLocalPosition({2, 0, 0});
    EXPECT_TRUE(watch.moved.empty());
}

// The call is refused and both parents stay as they were. A cycle would make every walk up the
// parents endless.
TEST(Transform, AnObjectCannotBecomeTheChildOfItsOwnDescendant) {
    TypeRegistry reg;
    World w(reg);
    Transform& a = w.createObject("a")->transform();
    Transform& b = w.createObject("b", &a)->transform();
    a.setParent(&b);
    EXPECT_EQ(a.parent(), nullptr);
    EXPECT_EQ(b.parent(), &a);
    EXPECT_EQ(a.find("b"), &b);
    // The world looks up a path from a root, with the names joined by slashes, while a transform's
    // find starts below itself.
    EXPECT_EQ(w.find("a/b"), &b.gameObject());
}

TEST(Transform, NlerpReachesTheEndRotationAndTakesTheShortWay) {
    glm::quat s = quatFromEulerDegrees({0, 0, 0});
    glm::quat e = quatFromEulerDegrees({0, 90, 0});
    // The dot product of s and -e is about -0.71. Blending them as they are would go the long way
    // round, to -135 degrees at the middle; turning one sign first gives the expected 45.
    glm::quat mid = nlerp(s, -e, 0.5f);  // the same rotation with the other sign
    expectNear(mid * glm::vec3(0, 0, 1), glm::normalize(glm::vec3(1, 0, 1)));
    glm::quat end = nlerp(s, e, 1.0f);
    expectNear(end * glm::vec3(0, 0, 1), {1, 0, 0});
}

}  // namespace
}  // namespace sr
