// The renderer's picture of a small runner scene against a checked-in golden image.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/gles/image_io.h"
#include "tests/gles/fixture_scene.h"
#include "tests/gles/gl_context.h"

namespace sr::testing {
namespace {

constexpr int kWidth = 270, kHeight = 480;

struct Difference {
    size_t differing = 0;
    int largest = 0;
};

// Judges a pixel by its worst colour channel and ignores alpha: channel gaps of 3, 20 and 5 at
// tolerance 16 count as one differing pixel with largest 20. Offsets come from a alone, so b must
// hold at least as many bytes.
Difference compare(const gles::Image& a, const gles::Image& b, int tolerance) {
    Difference d;
    for (size_t i = 0; i + 3 < a.rgba.size(); i += 4) {
        int worst = 0;
        for (size_t c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])));
        d.largest = std::max(d.largest, worst);
        if (worst > tolerance) ++d.differing;
    }
    return d;
}

TEST(GoldenImage, FixtureSceneMatchesTheGoldenPicture) {
    GlContext& gl = glContext(kWidth, kHeight);
    ASSERT_TRUE(gl.renderer) << gl.error;
    auto scene = makeFixtureScene(kWidth, kHeight);
    gl.renderer->draw(scene->list);
    const gles::Image actual = gl.renderer->readPixels();
    ASSERT_EQ(actual.width, kWidth);
    ASSERT_EQ(actual.height, kHeight);

    const std::string goldenPath = std::string(SR_GOLDEN_DIR) + "/fixture.png";
    std::string error;
    const char* regenerate = std::getenv("SR_REGENERATE_GOLDEN");
    // Only the exact value 1 rewrites the golden. The test then skips instead of passing, since a
    // picture compared with itself would prove nothing.
    if (regenerate && std::string(regenerate) == "1") {
        ASSERT_TRUE(gles::writePng(goldenPath, actual, error)) << error;
        GTEST_SKIP() << "rewrote " << goldenPath;
    }
    gles::Image golden;
    ASSERT_TRUE(gles::readPng(goldenPath, golden, error))
        << error << " (run with SR_REGENERATE_GOLDEN=1 to create it)";
    // Both sizes must match before compare, which indexes the golden with the offsets of the
    // actual picture.
    ASSERT_EQ(golden.width, actual.width);
    ASSERT_EQ(golden.height, actual.height);
    const Difference d = compare(actual, golden, 16);
    // For 270x480 that is 129600 pixels / 400 = 324 pixels that may exceed the tolerance.
    const size_t allowed = actual.rgba.size() / 4 / 400;  // 0.25% of the pixels
    if (d.differing > allowed) {
        const std::string out = std::string(SR_TEST_OUTPUT_DIR) + "/fixture.actual.png";
        gles::writePng(out, actual, error);
        FAIL() << d.differing << " pixels differ by more than 16 (largest " << d.largest
               << "), allowed " << allowed << "; this frame was written to " << out;
    }
}

}  // namespace
}  // namespace sr::testing
