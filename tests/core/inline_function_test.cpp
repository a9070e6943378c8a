// The callable kept inside its holder: what it captures is copied, moved and destroyed exactly as
// often as the holder is, and calls reach the captured state.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/inline_function.h"

namespace sr::test {
namespace {

// Counts the live copies of a capture.
struct Tracked {
    explicit Tracked(int* live, int value) : live(live), value(value) { ++*live; }
    Tracked(const Tracked& o) : live(o.live), value(o.value) { ++*live; }
    Tracked(Tracked&& o) noexcept : live(o.live), value(o.value) { ++*live; }
    ~Tracked() { --*live; }
    int* live;
    int value;
};

TEST(InlineFunction, CopiesMovesAndResetsKeepEveryCaptureAliveExactlyAsLongAsItsHolder) {
    int live = 0;
    {
        using F = InlineFunction<int(int)>;
        F f = [t = Tracked(&live, 10)](int x) { return t.value + x; };
        EXPECT_EQ(live, 1);
        EXPECT_EQ(f(5), 15);
        F copy = f;
        EXPECT_EQ(live, 2);
        F moved = std::move(f);
        EXPECT_EQ(live, 2) << "a move hands the capture over";
        EXPECT_FALSE(f);
        EXPECT_EQ(moved(1), 11);
        copy = moved;  // assigning over a held callable destroys the old one
        EXPECT_EQ(live, 2);
        copy = nullptr;
        EXPECT_EQ(live, 1);
        EXPECT_FALSE(copy);
        F other = [t = Tracked(&live, 1)](int x) { return t.value * x; };
        other = std::move(moved);
        EXPECT_EQ(live, 1);
        EXPECT_EQ(other(2), 12);
    }
    EXPECT_EQ(live, 0);
}

TEST(InlineFunction, HoldsCapturesUpToFourPointersAndOwningOnes) {
    void* a = nullptr;
    int hits = 0;
    struct Wide {
        void* p[3];
    } wide{{&a, &a, &a}};
    InlineFunction<void()> f = [wide, &hits] { hits += wide.p[2] == wide.p[0]; };
    f();
    EXPECT_EQ(hits, 1);
    auto text = std::make_shared<std::string>("gem");
    InlineFunction<size_t()> g = [text] { return text->size(); };
    EXPECT_EQ(text.use_count(), 2);
    EXPECT_EQ(g(), 3u);
    g = nullptr;
    EXPECT_EQ(text.use_count(), 1);
}

}  // namespace
}  // namespace sr::test
