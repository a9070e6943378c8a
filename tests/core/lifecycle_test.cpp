// The lifecycle the game relies on: when each callback runs relative to creation, activation,
// destruction and scene loads.

#include <gtest/gtest.h>

#include "recorder.h"

namespace sr::test {
namespace {

// Like the other fixtures it pairs one journal with one world, but its make records a component's
// whole life, from awake on.
class Lifecycle : public ::testing::Test {
protected:
    Lifecycle() : world(recorderRegistry()) {}
    // The journal is set before the component is attached, because outside a batch addComponent
    // itself runs awake and onEnable. Ownership passes to the object through the unique_ptr; the
    // raw pointer returned is good only while the component lives.
    template <class T = Recorder>
    T* make(const std::string& name, Transform* parent = nullptr) {
        GameObject* o = world.createObject(name, parent);
        T* r = new T();
        r->journal = &journal;
        o->addComponent(std::unique_ptr<Component>(r));
        return r;
    }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.frame(0.02f);
    }
    // Must stay above the world: members are destroyed in reverse order, and the recorders point
    // at it.
    Journal journal;
    World world;
};

// The three are created in exactly the reverse of the expected order, so plain creation order
// cannot pass. The orders are 100 for late and -100 for early, with the plain recorder falling
// between them. Each component gets its awake and enable together, before the next one wakes.
TEST_F(Lifecycle, CreationCallbacksInABatchRunInExecutionOrderThenCreationOrder) {
    world.beginCreation();
    make<LateRecorder>("late");
    make<Recorder>("plain");
    make<EarlyRecorder>("early");
    EXPECT_TRUE(journal.lines.empty()) << "nothing wakes before the batch ends";
    world.endCreation();
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"early.awake", "early.enable", "plain.awake", "plain.enable",
                                                       "late.awake", "late.enable"}));
}

// Nothing but these two lines: start waits for a frame.
TEST_F(Lifecycle, CreationOutsideABatchRunsAwakeAndEnableInsideTheCall) {
    make("a");
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"a.awake", "a.enable"}));
}

TEST_F(Lifecycle, OneFrameRunsEveryStageInTheWrittenOrder) {
    RecordingSystem sys(journal);
    world.addSystem(&sys);
    make("a");
    journal.clear();
    // At a fixed step of 0.02 s this frame holds exactly one step, so each stage shows up once.
    // Start comes even before the fixed update.
    world.frame(0.02f);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"a.start", "a.fixed", "system.step", "a.update", "system.animate",
                                                       "a.late", "system.render"}));
    // The system is a local and dies at the end of the test, while the world, a member of the
    // fixture, lives on and would keep a dangling pointer.
    world.removeSystem(&sys);
}

// The child wakes inside the spawner's update, but its start is held back to the next frame, where
// it comes before the fixed step and the update.
TEST_F(Lifecycle, ObjectCreatedMidFrameStartsBeforeItsFirstUpdateOrFixedUpdate) {
    Recorder* spawner = make("spawner");
    bool spawned = false;
    spawner->onUpdate = [&](Recorder&) {
        // Without the flag the second frame would create another child of the same name and mix
        // its lines with the first one's.
        if (spawned) return;
        spawned = true;
        make("child");
    };
    step();  // spawner starts, updates and creates the child
    EXPECT_TRUE(journal.has("child.awake"));
    EXPECT_FALSE(journal.has("child.update")) << "no update in the frame of its creation";
    step();
    auto child = journal.only("child.");
    // Stops the test here if lines are missing, since the indexing below would read past the end.
    ASSERT_GE(child.size(), 4u);
    EXPECT_EQ(child[0], "child.awake");
    EXPECT_EQ(child[1], "child.enable");
    EXPECT_EQ(child[2], "child.start");
    EXPECT_EQ(child[3], "child.fixed");
}

// The callbacks run from the top down and are finished when setActive returns. Only the parent's
// own flag is changed; the descendants are inactive because an ancestor is.
TEST_F(Lifecycle, DeactivatingAnAncestorDisablesDescendantsInsideTheCall) {
    Recorder* parent = make("parent");
    Recorder* child = make("child", &parent->transform());
    Recorder* grandchild = make("grandchild", &child->transform());
    journal.clear();
    parent->gameObject().setActive(false);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"parent.disable", "child.disable", "grandchild.disable"}));
    EXPECT_FALSE(grandchild->isActiveAndEnabled());
    journal.clear();
    step();
    EXPECT_TRUE(journal.lines.empty()) << "inactive objects get no frame callbacks";
    parent->gameObject().setActive(true);
    // Waking happens once in a life, so coming back gives enable alone, with no second awake.
    EXPECT_EQ(journal.only("grandchild."), (std::vector<std::string>{"grandchild.enable"}));
}

// The batch is what makes this possible: outside one, make would already have woken the object
// before setActive(false) could be called.
TEST_F(Lifecycle, AnObjectCreatedInactiveWakesAtItsFirstActivation) {
    world.beginCreation();
    Recorder* r = make("sleeper");
    r->gameObject().setActive(false);
    world.endCreation();
    EXPECT_TRUE(journal.lines.empty());
    r->gameObject().setActive(true);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"sleeper.awake", "sleeper.enable"}));
}

// The victim is marked in the killer's update, goes on through late update, and is gone when frame
// returns. The handle is what the test looks at afterwards, because the raw pointer is dangling by
// then.
TEST_F(Lifecycle, DestroyTakesEffectAtTheEndOfTheFrame) {
    Recorder* victim = make("victim");
    Recorder* killer = make("killer");
    Handle<GameObject> handle(&victim->gameObject());
    killer->onUpdate = [&](Recorder&) {
        world.destroy(handle.get());
        EXPECT_TRUE(handle) << "still there during the frame";
    };
    journal.clear();
    step();
    EXPECT_FALSE(handle);
    auto v = journal.only("victim.");
    // back() on an empty vector is undefined, so the test has to stop here if no line was found.
    ASSERT_FALSE(v.empty());
    // The victim still ran late update in its last frame, then was disabled and destroyed.
    EXPECT_EQ(v.back(), "victim.destroy");
    // The victim's lines are start, fixed, update, late, disable, destroy: six of them, so this
    // reads index 4.
    EXPECT_EQ(v[v.size() - 2], "victim.disable");
    EXPECT_TRUE(journal.has("victim.late"));
}

// The old handle has to stay empty whether or not the new object lands in the same slot, while a
// fresh handle to the new object must resolve. An address or slot index alone could not tell the
// two apart.
TEST_F(Lifecycle, HandlesReadEmptyAfterDestroyEvenWhenTheSlotIsReused) {
    GameObject* a = world.createObject("a");
    Handle<GameObject> h(a);
    world.destroy(a);
    step();
    GameObject* b = world.createObject("b");  // likely takes a's slot
    EXPECT_FALSE(h);
    EXPECT_EQ(Handle<GameObject>(b).get(), b);
}

// loadScene only notes the request, so the update that made it runs on and still sees scene 0. The
// swap, with the old objects destroyed and the new ones woken, comes after late update.
TEST_F(Lifecycle, SceneLoadHappensAtTheEndOfTheFrameAndCodeAfterTheRequestStillRuns) {
    world.setSceneList({"first", "second"});
    world.setSceneLoader([&](World&, int index) {
        make(index == 0 ? "first" : "second");
        return true;
    });
    // Called outside a frame, so the scene is in place when it returns.
    ASSERT_TRUE(world.loadSceneNow(0));
    Recorder* first = nullptr;
    for (auto* r : world.findObjectsOfType<Recorder>()) first = r;
    ASSERT_NE(first, nullptr);
    bool ranAfterRequest = false;
    first->onUpdate = [&](Recorder&) {
        world.loadScene(1);
        ranAfterRequest = true;
        EXPECT_EQ(world.activeSceneIndex(), 0);
    };
    // Created after the load and marked to be kept; without the mark it would go with the first
    // scene.
    GameObject* keeper = world.createObject("keeper");
    world.dontDestroyOnLoad(keeper);
    journal.clear();
    step();
    EXPECT_TRUE(ranAfterRequest);
    EXPECT_EQ(world.activeSceneIndex(), 1);
    EXPECT_TRUE(journal.has("first.late")) << "the old scene finishes its frame";
    EXPECT_TRUE(journal.has("first.destroy"));
    EXPECT_TRUE(journal.has("second.awake"));
    EXPECT_NE(world.find("keeper"), nullptr) << "objects kept across loads survive";
    EXPECT_EQ(world.find("first"), nullptr);
}

TEST_F(Lifecycle, AppPauseAndQuitReachEveryLiveBehaviourAndQuitOnlyOnce) {
    make("a");
    // Inactive, so it gets neither pause nor quit: the expected lines are all from the other
    // object.
    make("b")->gameObject().setActive(false);
    journal.clear();
    world.appPause(true);
    world.appPause(false);
    world.appQuit();
    world.appQuit();
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"a.pause", "a.resume", "a.quit"}));
}

}  // namespace
}  // namespace sr::test

namespace sr::test {
namespace {

// An empty registry is enough, as the objects carry no registered components. The inner scope ends
// the first world while the handle lives on.
TEST(Handles, AHandleThatOutlivesItsWorldReadsEmptyEvenWhenANewWorldReusesItsTable) {
    TypeRegistry reg;
    Handle<GameObject> h;
    {
        World w(reg);
        h = w.createObject("old");
        EXPECT_TRUE(h);
    }
    EXPECT_FALSE(h);
    World w2(reg);
    // Several objects make it likely that one takes the place the old one had; if the handle
    // compared the place alone, it would come back to life here.
    for (int i = 0; i < 4; ++i) w2.createObject("new");
    EXPECT_FALSE(h) << "a static instance of the last scene must not see a new object";
}

}  // namespace
}  // namespace sr::test
