// Object pools: instances are cloned in batches, handed out oldest first, given back by being
// switched off, parked under the pool one frame later, and never made during play once warm.

#include <gtest/gtest.h>

#include "apps/stackrunner/alloc_count.h"
#include "engine/core/log.h"
#include "engine/data/content.h"
#include "engine/render/particles.h"
#include "game/effects/particle_pool.h"
#include "game/effects/pool.h"
#include "harness.h"

namespace sr::test {
namespace {

// A plain pooled object (a flying icon, say) that counts what happens to it.
class Icon : public PooledBehaviour {
public:
    // The batch goes in at construction, so initialPoolSize is already set when a pool first looks
    // at the instance. It decides how many clones a warm-up or a growth step makes.
    explicit Icon(int batch = 1) { initialPoolSize = batch; }
    int initiated = 0;
    void ObjectInitiated() override { ++initiated; }
};

class OtherPooled : public PooledBehaviour {};

// A template built in code: one object carrying an Icon.
class IconPrefab : public Prefab {
public:
    IconPrefab(std::string name, int batch, bool oneTimeUse = false)
        : name_(std::move(name)), batch_(batch), oneTimeUse_(oneTimeUse) {}
    const std::string& name() const override { return name_; }
    GameObject* build(World& world, Transform* parent) const override {
        // Counts real constructions, which lets a test tell a reused instance from a newly built
        // one without asking the pool.
        ++builds;
        GameObject* o = world.createObject(name_, parent);
        // OneTimeUse sits on the instance rather than on the prefab, so it is set on whatever is
        // built here. Pool::CleanPool goes by it.
        o->addComponent<Icon>(batch_)->OneTimeUse = oneTimeUse_;
        return o;
    }
    // Mutable because build() is const and still has to count its calls.
    mutable int builds = 0;

private:
    std::string name_;
    int batch_;
    bool oneTimeUse_;
};

// Names come out in sibling order, so comparing the result with a list checks the order of parking
// as well as the set of children.
std::vector<std::string> childNames(GameObject* o) {
    std::vector<std::string> out;
    for (Transform* c : o->transform().children()) out.push_back(c->gameObject().name());
    return out;
}

class PoolTest : public ::testing::Test {
protected:
    // Pools are found through static functions that take no world, so entries can outlast a
    // Scenario. Clearing before and after keeps one test's pools from being found by the next.
    void SetUp() override { Pool::InitPool(); }
    void TearDown() override { Pool::InitPool(); }
};

TEST_F(PoolTest, TheFirstTakeMakesANamedPoolOfInitialPoolSizeInactiveInstances) {
    Scenario s("flat.json");
    auto proto = std::make_shared<IconPrefab>("Icon", 3);
    Pooled<Icon> icons(s.world(), proto);
    Icon* first = icons.Get(false);
    ASSERT_NE(first, nullptr);
    Pool* pool = Pool::entryFor(proto);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->gameObject().name(), "Pool-Icon");
    EXPECT_EQ(pool->created(), 3);
    EXPECT_EQ(first->gameObject().name(), "Icon 0") << "handed out oldest first";
    // Making the batch does not count as handing out: after one take the instance has been
    // initiated once, not once more for its time in the warm-up.
    EXPECT_EQ(first->initiated, 1);
    // Clones are put under the pool a frame after they are queued, so the children can be read
    // only once a frame has run.
    s.frames(1);
    EXPECT_EQ(childNames(&pool->gameObject()), (std::vector<std::string>{"Icon 0", "Icon 1", "Icon 2"}))
        << "every clone is parked under the pool the frame after it came back";
    for (Transform* c : pool->gameObject().transform().children()) EXPECT_FALSE(c->gameObject().activeSelf());
}

TEST_F(PoolTest, AWarmPoolHandsOutWithoutCreatingAndGrowsByItsBatchOnlyWhenEmpty) {
    Scenario s("flat.json");
    auto proto = std::make_shared<IconPrefab>("Icon", 2);
    Pooled<Icon> icons(s.world(), proto);
    // Fills the pool without taking anything. With a batch of 2 the prefab is built exactly twice,
    // so no extra template object is made on the side.
    icons.PreLoad();
    ASSERT_EQ(proto->builds, 2);
    // Take and give back many times: nothing new is built.
    for (int round = 0; round < 10; ++round) {
        Icon* a = icons.Get(true);
        Icon* b = icons.Get(true);
        ASSERT_TRUE(a && b);
        EXPECT_NE(a, b);
        // A frame passes while both are out and another after they are given back, so parking has
        // run before the next round takes them again.
        s.frames(1);
        a->gameObject().setActive(false);
        b->gameObject().setActive(false);
        s.frames(1);
    }
    EXPECT_EQ(proto->builds, 2);
    // A third at once finds the queue empty: one batch more, named from 0 again.
    icons.Get(true);
    // Both warm instances are out after this take, so the next one finds nothing queued and adds a
    // whole batch: 2 + 2 = 4 builds for three users.
    icons.Get(true);
    Icon* c = icons.Get(true);
    EXPECT_EQ(proto->builds, 4);
    // Numbering restarts with the batch, so two instances of one pool can share a name. Names
    // cannot serve as identities.
    EXPECT_EQ(c->gameObject().name(), "Icon 0");
    EXPECT_EQ(Pool::entryFor(proto)->created(), 4);
}

TEST_F(PoolTest, GetPoolWithAWarmupCountGrowsANewPoolOnlyAndWarmsBeyondTheBatch) {
    Scenario s("flat.json");
    auto proto = std::make_shared<IconPrefab>("Icon", 1);
    // The batch alone would stop at 1, so a count of 5 shows that the requested warm-up decides
    // the size when it is the larger.
    Pool* p = Pool::GetPool(s.world(), proto, 5);
    EXPECT_EQ(p->created(), 5);
    EXPECT_EQ(Pool::GetPool(s.world(), proto, 5), p);
    EXPECT_EQ(p->created(), 5) << "an existing pool is returned unchanged";
}

TEST_F(PoolTest, ASceneLoadLeavesNoStaleEntryTheNextTakeBuildsAFreshPool) {
    Scenario s("flat.json");
    auto proto = std::make_shared<IconPrefab>("Icon", 2);
    Pooled<Icon> icons(s.world(), proto);
    Icon* before = icons.Get(true);
    Pool* old = Pool::entryFor(proto);
    ASSERT_NE(old, nullptr);
    // The handles are made while the objects are alive. After the load the raw pointers dangle and
    // must not be touched, whereas a handle can still be tested and reads as empty.
    Handle<Pool> oldHandle(old);
    Handle<Icon> beforeHandle(before);
    // The world itself survives and only its scene is replaced, here by one with nothing in it.
    // That is why the same icons object can be used again below.
    s.world().loadSceneWith(-1, [](World&) { return true; });
    s.frames(1);
    EXPECT_FALSE(oldHandle) << "the pool and its instances die with their scene";
    EXPECT_FALSE(beforeHandle);
    EXPECT_EQ(Pool::entryFor(proto), nullptr) << "the old entry never hands out a dead pool";
    // No fresh Pooled is needed: the take finds no live entry for the prototype and warms up a new
    // pool.
    Icon* after = icons.Get(true);
    ASSERT_NE(after, nullptr);
    Pool* fresh = Pool::entryFor(proto);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->created(), 2) << "a fresh warm-up batch";
    // The new pool takes the place of the dead one in the registry; a second entry here would mean
    // stale ones pile up with each scene load.
    EXPECT_EQ(Pool::entryCount(), 1u);
    EXPECT_EQ(s.world().findObjectsOfType<Pool>().size(), 1u);
}

TEST_F(PoolTest, AnObjectGivenBackTwiceIsQueuedOnce) {
    Scenario s("flat.json");
    auto proto = std::make_shared<IconPrefab>("Icon", 2);
    Pooled<Icon> icons(s.world(), proto);
    Icon* a = icons.Get(true);
    // Switched off, then the component disabled and the give-back called by hand as well.
    a->gameObject().setActive(false);
    a->setEnabled(false);
    // The third way back for the same instance. Counting each of them would give 1 + 3 = 4
    // available, where the pool has made only 2.
    a->OnDestroyEvent();
    a->setEnabled(true);
    Pool* pool = Pool::entryFor(proto);
    EXPECT_EQ(pool->available(), 2);
    // Draining the queue is the stronger check: with a duplicate in it, both takes could return
    // the same object, or something would be left over afterwards.
    Icon* x = icons.Get(true);
    Icon* y = icons.Get(true);
    EXPECT_NE(x, y) << "never the same instance to two users";
    EXPECT_EQ(pool->created(), 2);
    EXPECT_EQ(pool->available(), 0);
}

TEST_F(PoolTest, SwitchedOffThroughAnAncestorItComesBackAndIsParkedUnlessTakenAgainFirst) {
    Scenario s("flat.json");
    auto proto = std::make_shared<IconPrefab>("Icon", 1);
    Pooled<Icon> icons(s.world(), proto);
    GameObject* hud = s.world().createObject("Hud");
    Icon* a = icons.Get(&hud->transform(), true);
    a->transform().setLocalPosition({1, 2, 3});
    s.frames(1);
    // The icon itself is not switched off here; it goes inactive because its parent does, and that
    // has to count as giving it back.
    hud->setActive(false);
    // Without its own flag off, the icon would reappear as soon as the parent is switched on
    // again, although the pool already counts it as free.
    EXPECT_FALSE(a->gameObject().activeSelf()) << "off on its own too";
    s.frames(1);
    Pool* pool = Pool::entryFor(proto);
    EXPECT_EQ(a->transform().parent(), &pool->transform());
    // Reparenting keeps the local position rather than the world one, so (1, 2, 3) reads the same
    // under the pool as it did under the parent.
    EXPECT_EQ(a->transform().localPosition(), glm::vec3(1, 2, 3)) << "local values kept";
    // Given back and taken again within one frame: it stays with its new user.
    hud->setActive(true);
    Icon* b = icons.Get(&hud->transform(), false);
    ASSERT_EQ(b, a);
    // Leaves a parking due for the next frame. The take that follows has to cancel it, or the
    // frame would pull the icon away from its new user and put it under the pool.
    b->gameObject().setActive(false);
    Icon* c = icons.Get(&hud->transform(), false);
    ASSERT_EQ(c, a);
    s.frames(1);
    EXPECT_EQ(c->transform().parent(), &hud->transform());
}

TEST_F(PoolTest, TakingAsTheWrongClassFailsWithANamedError) {
    Scenario s("flat.json");
    auto proto = std::make_shared<IconPrefab>("Icon", 1);
    LogCapture log;
    Pooled<OtherPooled> wrong(s.world(), proto);
    EXPECT_EQ(wrong.Get(true), nullptr);
    EXPECT_TRUE(log.contains("Pool-Icon")) << "the error names the pool";
    // Pools are keyed by prototype, not by the requested class, so this wrapper draws on the very
    // pool the failed take used.
    Pooled<Icon> right(s.world(), proto);
    EXPECT_NE(right.Get(true), nullptr) << "the instance was not lost";
}

TEST_F(PoolTest, CleanPoolDismantlesOnlyOneTimeUseTemplatesSayingSoOnce) {
    Scenario s("flat.json");
    auto once = std::make_shared<IconPrefab>("Once", 2, true);
    auto kept = std::make_shared<IconPrefab>("Kept", 2, false);
    // A temporary wrapper is enough, because the pool belongs to the world and the registry and
    // stays when the wrapper goes.
    Pooled<Icon>(s.world(), once).PreLoad();
    Pooled<Icon>(s.world(), kept).PreLoad();
    Handle<Pool> oncePool(Pool::entryFor(once));
    LogCapture log;
    Pool::CleanPool();
    // Two instances of the template exist, yet one line is logged: the message is per pool, not
    // per instance.
    EXPECT_EQ(log.count("Cleaning : Once"), 1u);
    EXPECT_FALSE(log.contains("Cleaning : Kept"));
    EXPECT_EQ(Pool::entryFor(once), nullptr);
    EXPECT_NE(Pool::entryFor(kept), nullptr);
    // The entry is gone at once, but the pool object itself is checked only after a frame has
    // passed.
    s.frames(1);
    EXPECT_FALSE(oncePool);
}

// The shipped gem burst, played as the gem pickup plays it.
class ParticlePoolTest : public PoolTest {
protected:
    Pooled<ParticlePool> gemBurst(Scenario& s) {
        proto_ = s.app().content().prefab("effects/gem_burst");
        // EXPECT rather than ASSERT, since a fatal assertion returns without a value and cannot be
        // used in a function that returns one.
        EXPECT_NE(proto_, nullptr);
        return Pooled<ParticlePool>(s.world(), proto_);
    }
    // Kept so that the tests can look up the pool by the same prototype the wrapper uses.
    PrefabRef proto_;
};

TEST_F(ParticlePoolTest, AnAutoEffectPlaysWhereAskedAndReturnsAfterItsDurationKeepingItsPlace) {
    Scenario s("flat.json");
    auto burst = gemBurst(s);
    burst.PreLoad();
    Pool* pool = Pool::entryFor(proto_);
    const int warm = pool->created();
    ParticlePool* p = burst.Play({1, 2, 3}, 0.5f, true);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->gameObject().activeInHierarchy());
    EXPECT_EQ(p->transform().position(), glm::vec3(1, 2, 3));
    EXPECT_EQ(p->transform().localScale(), glm::vec3(0.5f));
    // Either sign will do: a short burst may have finished emitting while its particles are still
    // in flight.
    EXPECT_TRUE(p->Particle->isEmitting() || p->Particle->particleCount() > 0);
    const int before = pool->available();
    // The extra 0.1 s carries the clock past the frame on which the duration runs out.
    s.seconds(p->ParticleDuration + 0.1);
    EXPECT_EQ(pool->available(), before + 1) << "back in the queue";
    // An effect comes back by time rather than by being switched off, so it is neither hidden nor
    // moved under the pool. Free in the queue does not mean inactive.
    EXPECT_TRUE(p->gameObject().activeInHierarchy()) << "still active where it played";
    EXPECT_EQ(p->transform().position(), glm::vec3(1, 2, 3));
    EXPECT_EQ(p->transform().localScale(), glm::vec3(0.5f));
    EXPECT_EQ(pool->created(), warm);
}

TEST_F(ParticlePoolTest, AnEffectPlayedWithoutAutoStaysOutUntilFinished) {
    Scenario s("flat.json");
    auto burst = gemBurst(s);
    burst.PreLoad();
    Pool* pool = Pool::entryFor(proto_);
    const int all = pool->available();
    ParticlePool* p = burst.Play({0, 1, 0}, 1.0f, false);
    s.seconds(5);
    EXPECT_EQ(pool->available(), all - 1);
    p->Finish();
    EXPECT_EQ(pool->available(), all);
    // Auto and a manual Finish on the same play give it back once.
    ParticlePool* q = burst.Play({0, 1, 0}, 1.0f, true);
    q->Finish();
    // Outlasts the automatic return as well. If it still fired after the manual one, the count
    // would be one above the full pool.
    s.seconds(q->ParticleDuration + 0.1);
    EXPECT_EQ(pool->available(), all);
}

TEST_F(ParticlePoolTest, AWarmEffectPoolNeverBuildsDuringPlay) {
    Scenario s("flat.json");
    auto burst = gemBurst(s);
    burst.PreLoad();
    Pool* pool = Pool::entryFor(proto_);
    const int warm = pool->created();
    // Fewer at once than the pool holds, for many seconds.
    for (int i = 0; i < 60; ++i) {
        burst.Play({0, 1, float(i)}, 0.5f, true);
        // The number out at once is about ParticleDuration / 0.25 and has to stay below the pool's
        // size, or growth would be right and the check below would fail.
        s.seconds(0.25);
    }
    EXPECT_EQ(pool->created(), warm);
}

TEST_F(ParticlePoolTest, PlayingAnEffectFromAWarmPoolAndFinishingItAllocatesNothing) {
    Scenario s("flat.json");
    auto burst = gemBurst(s);
    burst.PreLoad();
    // Once round, so that every instance has been out and back.
    for (int i = 0; i < 8; ++i) burst.Play({0, 1, float(i)}, 0.5f, false)->Finish();
    const uint64_t before = app::allocationCount();
    for (int i = 0; i < 200; ++i) {
        ParticlePool* p = burst.Play({0, 1, float(i)}, 0.5f, false);
        ASSERT_NE(p, nullptr);
        // Finished at once, so no more than one instance is out and the queue cannot run dry.
        p->Finish();
    }
    EXPECT_EQ(app::allocationCount() - before, 0u);
}

}  // namespace
}  // namespace sr::test
