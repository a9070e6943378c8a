// Game code that changes the world from inside its own callbacks: destroying, creating,
// re-parenting and loading while the world is walking its lists.

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "recorder.h"

namespace sr::test {
namespace {

// Each test gets its own world and journal. The tests act from inside a recorder's hook, while the
// world is still walking its lists, then run whole frames and read the result from handles and
// journal lines.
class LifecycleEdges : public ::testing::Test {
protected:
    LifecycleEdges() : world(recorderRegistry()) {}
    // The world owns the object, so the pointer returned dangles once the object is destroyed. The
    // journal is set after addComponent has returned; outside a creation batch awake and enable
    // have run by then and leave no line, so tests that need those lines attach the component
    // another way.
    Recorder* make(const std::string& name, Transform* parent = nullptr) {
        GameObject* o = world.createObject(name, parent);
        auto* r = o->addComponent<Recorder>();
        r->journal = &journal;
        return r;
    }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.frame(0.02f);
    }
    // Declared before the world and so destroyed after it: every recorder keeps a raw pointer to
    // this journal.
    Journal journal;
    World world;
};

// destroy only marks the parent until the end of the frame, so the mover can still be put under it
// in the same update. The mover then has to be found by the destruction although it was no child
// when destroy was called.
TEST_F(LifecycleEdges, AnObjectMovedUnderADyingParentGoesWithItAndLeavesNoStaleBehaviour) {
    Recorder* parent = make("parent");
    Recorder* mover = make("mover");
    Recorder* bystander = make("bystander");
    step();
    Handle<GameObject> moved(&mover->gameObject());
    bystander->onUpdate = [&](Recorder&) {
        // The hook runs again in the later frames, when the parent is freed; clearing the pointer
        // on the first pass keeps those runs from touching it.
        if (!parent) return;
        world.destroy(&parent->gameObject());
        mover->transform().setParent(&parent->transform());
        parent = nullptr;
    };
    step();
    EXPECT_FALSE(moved) << "a child of a destroyed object is destroyed with it";
    EXPECT_TRUE(journal.has("mover.destroy"));
    journal.clear();
    step(2);  // the walks must not reach the freed component
    // The journal was cleared after the destruction, so a single line from the mover here would
    // mean that a list still held it.
    EXPECT_EQ(journal.only("mover."), std::vector<std::string>{});
    EXPECT_TRUE(journal.has("bystander.update"));
}

// The hook runs when the parent's destruction is already under way, so a list of children taken
// before it would miss the new one.
TEST_F(LifecycleEdges, AChildCreatedUnderItsDyingParentInsideOnDestroyIsDestroyedToo) {
    Recorder* parent = make("parent");
    step();
    Handle<GameObject> late;
    parent->onDestroyHook = [&](Recorder& r) {
        Recorder* c = make("late", &r.transform());
        late = &c->gameObject();
    };
    world.destroy(&parent->gameObject());
    step();
    EXPECT_FALSE(late) << "an object built under a dying parent cannot outlive it";
    EXPECT_TRUE(journal.has("late.destroy"));
    // The child must not be left behind as a root either, which could happen if its parent went
    // and it was merely detached.
    for (GameObject* root : world.roots()) EXPECT_NE(root->name(), "late");
    step();
}

// The object's component list grows while the world walks it to call the last callbacks. Eight
// additions make it likely that the list's storage moves, and the second component checks that the
// walk still reaches what came after the one that added them.
TEST_F(LifecycleEdges, ComponentsAddedToADyingObjectInsideItsLastCallbacksGetTheirOwnAndGo) {
    for (const char* when : {"disable", "destroy"}) {
        SCOPED_TRACE(when);
        journal.clear();
        Recorder* r = make("dying");
        auto* second = r->gameObject().addComponent<Recorder>();  // the walk has more to visit
        second->journal = &journal;
        // All recorders here sit on one object and would share its name in the journal; the label
        // takes the place of the name and tells them apart.
        second->label = "second";
        step();
        bool added = false;
        auto addSome = [&](Recorder& self) {
            if (added) return;
            added = true;
            for (int i = 0; i < 8; ++i) {
                // Built by hand so that journal and label are set before addComponent wakes it.
                // With addComponent<Recorder>() the awake and enable lines would be lost.
                auto extra = std::make_unique<Recorder>();
                extra->journal = &journal;
                extra->label = "extra" + std::to_string(i);
                self.gameObject().addComponent(std::move(extra));
            }
        };
        if (std::string(when) == "disable") r->onDisableHook = addSome;
        else r->onDestroyHook = addSome;
        Handle<GameObject> h(&r->gameObject());
        world.destroy(&r->gameObject());
        step();
        EXPECT_FALSE(h);
        EXPECT_TRUE(journal.has("second.destroy"));
        for (int i = 0; i < 8; ++i) {
            std::string e = "extra" + std::to_string(i);
            // Exactly these four lines, in this order: the newcomers get the paired callbacks, but
            // no start or update, since they go with the object at the end of the same frame.
            EXPECT_EQ(journal.only(e + "."), (std::vector<std::string>{e + ".awake", e + ".enable", e + ".disable",
                                                                     e + ".destroy"}));
        }
    }
}

// The frame is 0.02 s long, so the calls at 0.005 s and 0.015 s both fall due in it. A call that
// is due but has not run yet must stay visible to isInvoking and within reach of cancelInvoke.
TEST_F(LifecycleEdges, CancellingOrQueryingACallThatIsDueLaterInTheSameFrameSeesItPending) {
    Recorder* a = make("a");
    Recorder* b = make("b");
    step();
    // Both fall due in the next frame; a's runs first and cancels b's.
    ASSERT_TRUE(world.invoke(*a, "Ping", 0.005f));
    ASSERT_TRUE(world.invoke(*b, "Ping", 0.015f));
    bool sawPending = false;
    a->onPing = [&](Recorder&) {
        // Asked before the cancel, which would make the answer false.
        sawPending = world.isInvoking(*b, "Ping");
        world.cancelInvoke(*b, "Ping");
    };
    journal.clear();
    step();
    EXPECT_TRUE(journal.has("a.Ping"));
    EXPECT_TRUE(sawPending) << "a call not yet run is still pending";
    EXPECT_FALSE(journal.has("b.Ping")) << "a cancelled call does not run";
}

// The hook is set after make has returned, so it can only run if the objects a loader creates wake
// after the loader is done. The load it asks for then arrives while the first one is still being
// finished.
TEST_F(LifecycleEdges, LoadingASceneNowFromInsideAwakeOfTheNewSceneIsDeferred) {
    world.setSceneList({"first", "second"});
    int loads = 0;
    world.setSceneLoader([&](World& w, int index) {
        ++loads;
        Recorder* r = make(index == 0 ? "first" : "second");
        if (index == 0)
            r->onAwake = [&w](Recorder&) { w.loadSceneNow(1); };
        (void)w;
        return true;
    });
    ASSERT_TRUE(world.loadSceneNow(0));
    // Frames in which the deferred load can take place; afterwards only the second scene's object
    // may be found.
    step(2);
    EXPECT_EQ(world.activeSceneIndex(), 1);
    EXPECT_NE(world.find("second"), nullptr);
    EXPECT_EQ(world.find("first"), nullptr);
}

// Fifty objects give the update walk many more to visit after the one that asks for the load.
// Freeing the scene on the spot would pull them out from under the walk.
TEST_F(LifecycleEdges, LoadingASceneNowFromInsideUpdateWaitsForTheEndOfTheFrame) {
    world.setSceneList({"first", "second"});
    world.setSceneLoader([&](World&, int index) {
        for (int i = 0; i < 50; ++i) make(index == 0 ? "first" : "second");
        return true;
    });
    ASSERT_TRUE(world.loadSceneNow(0));
    world.findObjectsOfType<Recorder>().front()->onUpdate = [&](Recorder&) {
        // Keeps the request to the first scene, whose index stays 0 until the frame ends.
        if (world.activeSceneIndex() == 0) {
            EXPECT_TRUE(world.loadSceneNow(1));
        }
    };
    journal.clear();
    step();
    // Late update comes after update, so one line from each of the fifty shows that none was
    // destroyed when the load was requested.
    EXPECT_EQ(journal.only("first.late").size(), 50u) << "the old scene finishes its frame";
    EXPECT_EQ(world.activeSceneIndex(), 1);
    EXPECT_EQ(world.find("first"), nullptr);
    EXPECT_NE(world.find("second"), nullptr);
}

}  // namespace
}  // namespace sr::test
