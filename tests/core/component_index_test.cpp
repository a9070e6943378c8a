// The per-type component lists the frame walks: kept in creation order through adds, destroys
// and whole objects going, made on first use, and found by base type.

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

}  // namespace
}  // namespace sr::test
