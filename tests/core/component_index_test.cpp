// The per-type component lists the frame walks: kept in creation order through adds, destroys
// and whole objects going, made on first use, and found by base type; the enabled lists follow
// enabling, disabling and activation, also while a walk is under way.

#include <gtest/gtest.h>

#include "recorder.h"

namespace sr::test {
namespace {

class ComponentLists : public ::testing::Test {
protected:
    ComponentLists() : world(recorderRegistry()) {}
    template <class T = Recorder>
    T* make(GameObject* o) {
        T* r = new T();
        r->journal = &journal;
        o->addComponent(std::unique_ptr<Component>(r));
        return r;
    }
    template <class T>
    std::vector<T*> listed() {
        std::vector<T*> out;
        for (T* t : world.componentsOfType<T>()) out.push_back(t);
        return out;
    }
    template <class T>
    std::vector<T*> enabled() {
        std::vector<T*> out;
        for (T* t : world.enabledComponentsOfType<T>()) out.push_back(t);
        return out;
    }
    Journal journal;
    World world;
};

TEST_F(ComponentLists, FollowAddsAndDestroysInCreationOrder) {
    GameObject* a = world.createObject("a");
    GameObject* b = world.createObject("b");
    Recorder* r1 = make(a);
    EXPECT_EQ(listed<Recorder>(), (std::vector<Recorder*>{r1})) << "made on first use from what exists";
    Recorder* r2 = make(b);
    Recorder* r3 = make(a);  // a later component on an earlier object comes later
    EXPECT_EQ(listed<Recorder>(), (std::vector<Recorder*>{r1, r2, r3}));

    world.destroy(r2);
    EXPECT_EQ(listed<Recorder>().size(), 3u) << "a destroyed component stays listed until the frame ends";
    EXPECT_TRUE(world.findObjectsOfType<Recorder>() == (std::vector<Recorder*>{r1, r3}));
    world.frame(0.02f);
    EXPECT_EQ(listed<Recorder>(), (std::vector<Recorder*>{r1, r3}));

    world.destroy(a);
    world.frame(0.02f);
    EXPECT_TRUE(listed<Recorder>().empty()) << "an object's components go with it";
}

TEST_F(ComponentLists, ABaseTypeListsEveryDerivedComponentAndInactiveOnesAreListedButNotFound) {
    GameObject* a = world.createObject("a");
    Recorder* plain = make(a);
    (void)listed<Recorder>();  // the list exists before the derived one is added
    EarlyRecorder* early = make<EarlyRecorder>(world.createObject("b"));
    EXPECT_EQ(listed<Recorder>(), (std::vector<Recorder*>{plain, early}));
    EXPECT_EQ(listed<EarlyRecorder>(), (std::vector<EarlyRecorder*>{early}));

    a->setActive(false);
    EXPECT_EQ(listed<Recorder>().size(), 2u);
    EXPECT_TRUE(world.findObjectsOfType<Recorder>() == (std::vector<Recorder*>{early}));
    EXPECT_EQ(world.findObjectsOfType<Recorder>(true).size(), 2u);
    EXPECT_EQ(world.findObjectOfType<Recorder>(), early);
}

TEST_F(ComponentLists, AComponentAddedDuringAWalkWaitsForTheNextWalk) {
    GameObject* a = world.createObject("a");
    make(a);
    int seen = 0;
    for (Recorder* r : world.componentsOfType<Recorder>()) {
        (void)r;
        ++seen;
        if (seen < 10) make(a);  // grows the list under the walk
    }
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(listed<Recorder>().size(), 2u);
}

TEST_F(ComponentLists, EnabledListsFollowEnablingAndActivationInCreationOrder) {
    GameObject* parent = world.createObject("parent");
    GameObject* child = world.createObject("child", &parent->transform());
    GameObject* other = world.createObject("other");
    Recorder* p = make(parent);
    Recorder* c = make(child);
    Recorder* o = make(other);
    EXPECT_EQ(enabled<Recorder>(), (std::vector<Recorder*>{p, c, o}));

    c->setEnabled(false);
    EXPECT_EQ(enabled<Recorder>(), (std::vector<Recorder*>{p, o}));
    parent->setActive(false);
    EXPECT_EQ(enabled<Recorder>(), (std::vector<Recorder*>{o}));
    c->setEnabled(true);  // on an inactive object: still off
    EXPECT_EQ(enabled<Recorder>(), (std::vector<Recorder*>{o}));
    parent->setActive(true);
    EXPECT_EQ(enabled<Recorder>(), (std::vector<Recorder*>{p, c, o})) << "back in creation order";
    child->setActive(false);
    child->transform().setParent(nullptr);
    EXPECT_EQ(enabled<Recorder>(), (std::vector<Recorder*>{p, o}));
    EXPECT_EQ(listed<Recorder>().size(), 3u) << "the full list keeps the ones switched off";

    world.destroy(other);
    world.frame(0.02f);
    EXPECT_EQ(enabled<Recorder>(), (std::vector<Recorder*>{p}));
    EXPECT_TRUE(world.isA<Recorder>(p));
    EXPECT_FALSE(world.isA<EarlyRecorder>(p));
}

TEST_F(ComponentLists, SwitchingDuringAWalkSkipsWhatWentOffAndDefersWhatCameOn) {
    GameObject* a = world.createObject("a");
    Recorder* first = make(a);
    Recorder* second = make(world.createObject("b"));
    Recorder* third = make(world.createObject("c"));
    Recorder* off = make(world.createObject("d"));
    off->setEnabled(false);
    std::vector<Recorder*> seen;
    for (Recorder* r : world.enabledComponentsOfType<Recorder>()) {
        seen.push_back(r);
        if (r == first) {
            second->setEnabled(false);
            off->setEnabled(true);
            second->setEnabled(true);  // comes back behind the walk's end
        }
    }
    EXPECT_EQ(seen, (std::vector<Recorder*>{first, third}));
    EXPECT_EQ(enabled<Recorder>(), (std::vector<Recorder*>{first, second, third, off}));
}

TEST_F(ComponentLists, ListingANewTypeDuringAWalkKeepsTheWalkedListInPlace) {
    struct NeverListedBefore : Component {};
    for (int i = 0; i < 4; ++i) make(world.createObject("o"));
    int seen = 0;
    for (Recorder* r : world.enabledComponentsOfType<Recorder>()) {
        EXPECT_FALSE(world.isA<NeverListedBefore>(r));  // makes a list of a type with a new slot
        ++seen;
    }
    EXPECT_EQ(seen, 4);
}

TEST_F(ComponentLists, UpdatesFollowEnablingInExecutionOrderAndSkipWhatGoesOffMidFrame) {
    GameObject* a = world.createObject("a");
    GameObject* b = world.createObject("b");
    GameObject* c = world.createObject("c");
    Recorder* ra = make(a);
    Recorder* rb = make(b);
    make(c);
    EarlyRecorder* early = make<EarlyRecorder>(world.createObject("early"));
    early->label = "early";
    world.frame(0.02f);
    ra->onUpdate = [&](Recorder&) { b->setActive(false); };
    journal.clear();
    world.frame(0.02f);
    EXPECT_EQ(journal.only("early.update").size(), 1u);
    EXPECT_FALSE(journal.has("b.update")) << "switched off earlier in the same walk";
    EXPECT_TRUE(journal.has("c.update"));

    ra->onUpdate = nullptr;
    b->setActive(true);
    journal.clear();
    world.frame(0.02f);
    std::vector<std::string> updates = journal.only("");
    std::erase_if(updates, [](const std::string& l) { return l.find(".update") == std::string::npos; });
    EXPECT_EQ(updates, (std::vector<std::string>{"early.update", "a.update", "b.update", "c.update"}));
    (void)rb;
}

// A component that left the walks (setFrameCallbacksOn) is not called until it takes them up
// again; taken up inside a walk it joins from the next walk, in its execution-order place; the
// choice outlasts being switched off and on, and dropping one callback keeps the others.
TEST_F(ComponentLists, AComponentOutOfTheWalksIsCalledAgainFromTheNextWalkInItsPlace) {
    GameObject* a = world.createObject("a");
    GameObject* b = world.createObject("b");
    Recorder* ra = make(a);
    Recorder* rb = make(b);
    EarlyRecorder* early = make<EarlyRecorder>(world.createObject("early"));
    early->label = "early";
    rb->setFrameCallbacksOn(0);
    journal.clear();
    world.frame(0.02f);
    EXPECT_TRUE(journal.has("b.start")) << "start does not depend on the walks";
    world.frame(0.02f);
    EXPECT_TRUE(journal.has("a.fixed") && journal.has("a.late"));
    EXPECT_FALSE(journal.has("b.update") || journal.has("b.fixed") || journal.has("b.late"));

    // Taken up by a component updated before it: still not this walk.
    ra->onUpdate = [&](Recorder&) { rb->setFrameCallbacksOn(Component::kUpdate | Component::kLateUpdate); };
    journal.clear();
    world.frame(0.02f);
    EXPECT_FALSE(journal.has("b.update"));
    EXPECT_TRUE(journal.has("b.late")) << "late update is a later walk of the same frame";
    ra->onUpdate = nullptr;

    b->setActive(false);
    b->setActive(true);
    journal.clear();
    world.frame(0.02f);
    std::vector<std::string> updates = journal.only("");
    std::erase_if(updates, [](const std::string& l) { return l.find(".update") == std::string::npos; });
    EXPECT_EQ(updates, (std::vector<std::string>{"early.update", "a.update", "b.update"}));
    EXPECT_FALSE(journal.has("b.fixed")) << "fixed update stays dropped";

    // Left during the walk, by a component updated before it: skipped from then on.
    ra->onUpdate = [&](Recorder&) { rb->setFrameCallbacksOn(0); };
    journal.clear();
    world.frame(0.02f);
    EXPECT_FALSE(journal.has("b.update") || journal.has("b.late"));
}

}  // namespace
}  // namespace sr::test
