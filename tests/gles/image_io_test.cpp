// The mipmap levels the renderer makes itself: each texel the rounded mean of those under it.

#include <gtest/gtest.h>

#include <vector>

#include "platform/gles/image_io.h"

namespace sr::testing {
namespace {

struct HalveCase {
    const char* name;
    int width, height;
    std::vector<uint8_t> rgba;  // rows bottom first
    int outWidth, outHeight;
    std::vector<uint8_t> expected;
};

TEST(MipLevels, EachTexelIsTheRoundedMeanOfTheTexelsUnderIt) {
    const HalveCase cases[] = {
        // 0+1+2+3 = 6 -> 1.5 rounds up; 255s stay 255.
        {"2x2 to 1x1", 2, 2, {0, 10, 255, 0, 1, 10, 255, 1, 2, 11, 255, 2, 3, 11, 255, 3}, 1, 1, {2, 11, 255, 2}},
        // A side of 1 stays 1; the pairs along the other side are averaged.
        {"4x1 to 2x1", 4, 1, {0, 0, 0, 0, 100, 100, 100, 100, 200, 0, 0, 255, 201, 0, 0, 255}, 2, 1,
         {50, 50, 50, 50, 201, 0, 0, 255}},
        {"1x2 to 1x1", 1, 2, {10, 20, 30, 40, 11, 21, 31, 41}, 1, 1, {11, 21, 31, 41}},
        {"1x1 stays", 1, 1, {7, 8, 9, 10}, 1, 1, {7, 8, 9, 10}},
        // An odd last column and row are left out, as a box filter of the even part.
        {"3x3 to 1x1", 3, 3, {4, 4, 4, 4, 8, 8, 8, 8, 99, 99, 99, 99, 4, 4, 4, 4, 8, 8, 8, 8, 99, 99, 99, 99,
                              99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99}, 1, 1, {6, 6, 6, 6}},
    };
    for (const HalveCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.rgba.size(), size_t(c.width * c.height * 4));
        std::vector<uint8_t> out(3, 77);  // stale contents are replaced
        gles::halveRgba(c.rgba.data(), c.width, c.height, out);
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(out.size(), size_t(c.outWidth * c.outHeight * 4));
    }
}

}  // namespace
}  // namespace sr::testing
