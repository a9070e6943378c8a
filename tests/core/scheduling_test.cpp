// Delayed calls, routines and the fixed-step clock.

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "recorder.h"

namespace sr::test {
namespace {

// Time moves only when a test calls frame with a length of its choice, so the frame in which
// something falls due can be worked out exactly.
class Scheduling : public ::testing::Test {
protected:
    Scheduling() : world(recorderRegistry()) {}
    // The journal is set after the component has woken, so awake and enable are not recorded here;
    // what follows is.
    Recorder* make(const std::string& name) {
        auto* r = world.createObject(name)->addComponent<Recorder>();
        r->journal = &journal;
        return r;
    }
    Journal journal;
    World world;
};

// With frames of 0.1 s the 0.5 s are reached in frame 5. The loop stops at the first hit, or after
// ten frames if the call never comes.
TEST_F(Scheduling, DelayedCallRunsInTheFrameItFallsDueAfterUpdate) {
    Recorder* r = make("r");
    ASSERT_TRUE(world.invoke(*r, "Ping", 0.5f));
    int pingFrame = -1;
    for (int f = 1; f <= 10 && pingFrame < 0; ++f) {
        // The positions compared below must all come from one frame, so the lines of earlier
        // frames are dropped.
        journal.clear();
        world.frame(0.1f);
        if (journal.has("r.Ping")) {
            pingFrame = f;
            auto l = journal.lines;
            auto at = [&](const std::string& s) { return std::find(l.begin(), l.end(), s) - l.begin(); };
            EXPECT_LT(at("r.update"), at("r.Ping"));
            EXPECT_LT(at("r.Ping"), at("r.late"));
        }
    }
    EXPECT_EQ(pingFrame, 5);
}

// A wrong name is refused when the call is requested, not when it would fall due. The capture has
// to exist before those requests to hear what they log.
TEST_F(Scheduling, UnknownOperationNamesAreRefusedAndLogged) {
    LogCapture log;
    Recorder* r = make("r");
    EXPECT_FALSE(world.invoke(*r, "Pong", 0.1f));
    EXPECT_FALSE(world.callOp(*r, "Pong"));
    EXPECT_TRUE(log.contains("unknown operation 'Pong'"));
}

TEST_F(Scheduling, DestroyingTheOwnerCancelsItsCallsAndRoutines) {
    Recorder* r = make("r");
    world.invoke(*r, "Ping", 0.05f);
    int passes = 0;
    // The captures live in the lambda object and not in the routine's frame, so the lambda must be
    // a named local that outlasts every resume. A temporary would leave the routine with dangling
    // references.
    auto routine = [&]() -> Routine {
        for (;;) {
            ++passes;
            co_await NextFrame{};
        }
    };
    RoutineId id = world.startRoutine(*r, routine());
    world.destroy(&r->gameObject());
    world.frame(0.02f);
    // Taken after the frame in which the owner goes, as the routine may still get a pass before
    // the destruction at its end.
    int before = passes;
    // Five frames add 0.1 s, well past the 0.05 s at which the call would have fallen due.
    for (int i = 0; i < 5; ++i) world.frame(0.02f);
    EXPECT_FALSE(journal.has("r.Ping"));
    EXPECT_EQ(passes, before);
    EXPECT_FALSE(world.routineRunning(id));
}

// startRoutine runs the body up to its first wait before it returns; the next frame resumes it
// behind that wait.
TEST_F(Scheduling, RoutineFirstPassRunsInsideTheStartCall) {
    Recorder* r = make("r");
    std::vector<std::string> log;
    auto routine = [&]() -> Routine {
        log.push_back("first");
        co_await NextFrame{};
        log.push_back("second");
    };
    world.startRoutine(*r, routine());
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
    world.frame(0.02f);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
}

// The address of the local stands for the address of the frame. The first routine has ended before
// the second starts, so its frame is free again; the third starts while the second is still
// waiting and needs one of its own.
TEST_F(Scheduling, AFinishedRoutineLeavesItsFrameToTheNextOneOfItsSize) {
    Recorder* r = make("r");
    // A local kept across a wait lives in the routine's frame.
    auto routine = [](const void** where, int* ended) -> Routine {
        int local = 1;
        *where = &local;
        co_await NextFrame{};
        *ended += local;
    };
    const void *first = nullptr, *second = nullptr, *third = nullptr;
    int ended = 0;
    world.startRoutine(*r, routine(&first, &ended));
    world.frame(0.1f);
    ASSERT_EQ(ended, 1);
    world.startRoutine(*r, routine(&second, &ended));
    EXPECT_EQ(second, first) << "the frame is reused, not allocated again";
    world.startRoutine(*r, routine(&third, &ended));
    EXPECT_NE(third, second) << "two running routines never share a frame";
    world.frame(0.1f);
    // One from the first routine and one from each of the other two. A shared or overwritten frame
    // would spoil the local that is added after the wait.
    EXPECT_EQ(ended, 3) << "both kept their locals";
}

// Each body sets its flag right after a single wait, so the frames counted until then are the
// length of that wait: 0.3 s at 0.1 s a frame gives 3.
TEST_F(Scheduling, WaitsResumeAtTheirOwnClock) {
    Recorder* r = make("r");
    struct Case {
        const char* name;
        std::function<Routine(int&)> body;
        int expectedResumeFrame;  // frames of 0.1 s; fixed step 0.02 s
    };
    std::vector<Case> cases = {
        {"next frame", [](int& out) -> Routine { co_await NextFrame{}; out = 1; }, 1},
        {"game seconds", [](int& out) -> Routine { co_await WaitSeconds{0.3f}; out = 1; }, 3},
        {"next fixed step", [](int& out) -> Routine { co_await NextFixedStep{}; out = 1; }, 1},
    };
    for (auto& c : cases) {
        int done = 0;
        world.startRoutine(*r, c.body(done));
        int frame = 0;
        // The limit of 20 turns a wait that never ends into a failed comparison instead of a hang.
        while (!done && frame < 20) {
            world.frame(0.1f);
            ++frame;
        }
        EXPECT_EQ(frame, c.expectedResumeFrame) << c.name;
    }
}

// The count goes up after the wait, so the pass made inside startRoutine adds nothing and each
// fixed step adds one: 0.1 / 0.02 = 5. Resuming once a frame would give 1.
TEST_F(Scheduling, RoutineWaitingForFixedStepsAdvancesOncePerStep) {
    Recorder* r = make("r");
    int passes = 0;
    auto routine = [&]() -> Routine {
        for (;;) {
            co_await NextFixedStep{};
            ++passes;
        }
    };
    world.startRoutine(*r, routine());
    world.frame(0.1f);  // five steps of 0.02 s
    EXPECT_EQ(passes, 5);
}

// 0.3 s would hold fifteen steps of 0.02 s; the limit cuts them to 4, so a slow frame cannot bring
// on ever more work.
TEST_F(Scheduling, ALongFrameRunsABoundedNumberOfFixedSteps) {
    Recorder* r = make("r");
    world.frame(0.001f);  // start
    journal.clear();
    world.clock().maxFixedStepsPerFrame = 4;
    world.frame(0.3f);
    EXPECT_EQ(journal.only("r.fixed").size(), 4u);
    (void)r;
}

// The single pass is the one made inside startRoutine. Deactivation ends the routine for good, so
// the frame after it adds none.
TEST_F(Scheduling, DeactivatingTheOwnerEndsItsRoutines) {
    Recorder* r = make("r");
    int passes = 0;
    auto routine = [&]() -> Routine {
        for (;;) {
            ++passes;
            co_await NextFrame{};
        }
    };
    RoutineId id = world.startRoutine(*r, routine());
    r->gameObject().setActive(false);
    world.frame(0.02f);
    EXPECT_FALSE(world.routineRunning(id));
    EXPECT_EQ(passes, 1);
}

// The integer range leaves out its upper end: range(1, 3) gives 1 or 2. The float range is checked
// with both ends allowed.
TEST_F(Scheduling, SeededRandomRepeatsAndStaysInRange) {
    Random a, b;
    a.seed(42);
    b.seed(42);
    for (int i = 0; i < 1000; ++i) {
        int x = a.range(1, 3);
        EXPECT_EQ(x, b.range(1, 3));
        EXPECT_TRUE(x == 1 || x == 2);
        float f = a.range(-2.0f, 5.0f);
        // The result is not needed, but the draw is: both generators must take the same number of
        // values or the next integers would differ.
        b.range(-2.0f, 5.0f);
        EXPECT_GE(f, -2.0f);
        EXPECT_LE(f, 5.0f);
    }
    // An empty range gives its lower end.
    EXPECT_EQ(a.range(7, 7), 7);
}

}  // namespace
}  // namespace sr::test
