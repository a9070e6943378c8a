// The window's translation of SDL events into sr::Input and lifecycle flags, and the pixel
// arithmetic behind it. Events are pushed into SDL's real queue on the offscreen driver.

#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>

#include "engine/core/input.h"
#include "platform/sdl/frame_cap.h"
#include "platform/sdl/pointer_mapping.h"
#include "tests/gles/gl_context.h"

namespace sr::platform {
namespace {

// Checks the conversion from window points to pixels, the window fitting and the frame cap by
// direct calls, then the event translation through a real window. For the latter, small builders
// make SDL events, the test pushes them into SDL's queue, and pollEvents turns them into Input and
// WindowEvents. Input's queries are read after beginFrame, so each case polls, begins a frame and
// only then runs its check. The window is shared between cases, so each one starts by clearing
// what an earlier case may have left.
struct MappingCase {
    const char* name;
    // The point is in window units with y running down from the top, while the expected value is
    // in drawable pixels with y running up from the bottom.
    glm::vec2 point;
    glm::ivec2 window, drawable;
    glm::vec2 expected;
    // Tests list by this name, not by a dump of the case's bytes.
    friend void PrintTo(const MappingCase& c, std::ostream* os) { *os << c.name; }
};

class PointerMappingTest : public ::testing::TestWithParam<MappingCase> {};

TEST_P(PointerMappingTest, WindowPointBecomesDrawablePixelsFromTheBottomLeft) {
    const MappingCase& c = GetParam();
    // For HighDpiDoublesPixels the scale is 1080 / 540 = 2, so x is 100 * 2 = 200 and y is 1920 -
    // 200 * 2 = 1520.
    const glm::vec2 p = windowPointToPixels(c.point, c.window, c.drawable);
    EXPECT_FLOAT_EQ(p.x, c.expected.x);
    EXPECT_FLOAT_EQ(p.y, c.expected.y);
}

// The corners are edges, not pixel centres: a y of 0 maps to 960, not 959.
INSTANTIATE_TEST_SUITE_P(
    Screens, PointerMappingTest,
    ::testing::Values(MappingCase{"TopLeftCorner", {0, 0}, {540, 960}, {540, 960}, {0, 960}},
                      MappingCase{"BottomRightCorner", {540, 960}, {540, 960}, {540, 960}, {540, 0}},
                      MappingCase{"HighDpiDoublesPixels", {100, 200}, {540, 960}, {1080, 1920}, {200, 1520}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowFit, PhoneShapeShrinksToFitAShortScreenKeepingItsShape) {
    // A size that already fits is kept and not enlarged to fill the screen.
    EXPECT_EQ(fitWindowSize({540, 960}, {1920, 1080}), glm::ivec2(540, 960));
    // Height is the limit here: 540 * 704 / 960 = 396.
    EXPECT_EQ(fitWindowSize({540, 960}, {1366, 704}), glm::ivec2(396, 704));
    // Width is the limit here: 960 * 300 / 540 = 533.3, which becomes the whole number 533.
    EXPECT_EQ(fitWindowSize({540, 960}, {300, 2000}), glm::ivec2(300, 533));
}

TEST(FrameCap, HoldsTheLoopNearTheTargetRate) {
    // 200 frames a second is 5 ms a frame, so the eleven calls below span ten gaps, or 50 ms.
    FrameCap cap(200.0);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 11; ++i) cap.wait();  // the first call only starts the clock
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // The bound sits 1 ms under the 50 ms to allow for timer rounding. There is no upper bound,
    // because a busy machine may stretch the wait.
    EXPECT_GE(ms, 49.0) << "ten frames at 200 fps cannot take less than 50 ms";
}

// Fills in only the type, state and keycode. A case about key repeat, modifiers or scancodes would
// have to set those fields as well.
SDL_Event keyEvent(Uint32 type, SDL_Keycode key) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    return e;
}

// Takes x and y in window points from the top left, as SDL reports the mouse, so the expected
// positions in the table have y flipped.
SDL_Event mouseButton(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// SDL gives finger positions as fractions of the window from 0 to 1, not as points. A finger is
// known by its touch device and finger id together.
SDL_Event finger(Uint32 type, SDL_TouchID touch, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = touch;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// Window events share one type, and the kind of change is in window.event.
SDL_Event windowEvent(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    return e;
}

// The events are pushed in the order listed and read by a single poll, so a row describes what
// happens within one frame. The check then sees the state after that frame has begun.
struct EventCase {
    const char* name;
    std::vector<SDL_Event> events;
    std::function<void(const Input&, const WindowEvents&)> check;
    // Tests list by this name, not by a dump of the case's bytes.
    friend void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }
};

class WindowEventTest : public ::testing::TestWithParam<EventCase> {};

// The offscreen window is 270x480 points and pixels.
TEST_P(WindowEventTest, SdlEventsArriveAsInputAndLifecycleFlags) {
    // The context is shared by the cases. The ASSERT stops the test when no window could be made,
    // before the pointer is used.
    testing::GlContext& gl = testing::glContext();
    ASSERT_TRUE(gl.window) << gl.error;
    // Start each case from a clean window: drop what the driver queued, and end any press an
    // earlier case left down (losing focus does that).
    Input input;
    // Receives the flags raised by the reset itself, such as the focus loss, so that they do not
    // show up in the case's own events.
    WindowEvents drained;
    SDL_Event reset = windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    SDL_PushEvent(&reset);
    gl.window->pollEvents(input, drained);
    // Closes off the reset as a frame of its own. Otherwise a release caused by it could be
    // reported together with the case's input.
    input.beginFrame();
    // Copied by value because the parameter is const, while the timestamp is written and
    // SDL_PushEvent takes a non-const pointer.
    for (SDL_Event e : GetParam().events) {
        e.common.timestamp = SDL_GetTicks();
        // SDL returns 1 when the event was queued, 0 when a filter dropped it and a negative value
        // on error, so comparing with 1 catches both failures.
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    WindowEvents events;
    gl.window->pollEvents(input, events);
    // Moves what the poll gathered into the frame that the queries answer for. Without it the
    // went-down and went-up checks would not see the case's events.
    input.beginFrame();
    GetParam().check(input, events);
}

INSTANTIATE_TEST_SUITE_P(
    Events, WindowEventTest,
    ::testing::Values(
        EventCase{"MousePressIsThePointerInPixelsFromTheBottom",
                  {mouseButton(SDL_MOUSEBUTTONDOWN, 10, 20)},
                  [](const Input& in, const WindowEvents&) {
                      EXPECT_TRUE(in.pointerWentDown());
                      // The window is 480 high, so a y of 20 from the top is 480 - 20 = 460 from
                      // the bottom.
                      EXPECT_EQ(in.pointerPosition(), glm::vec3(10, 460, 0));
                      EXPECT_EQ(in.screenWidth(), 270);
                      EXPECT_EQ(in.screenHeight(), 480);
                  }},
        EventCase{"FingerIsThePointerToo",
                  {finger(SDL_FINGERDOWN, 7, 1, 0.5f, 0.25f)},
                  [](const Input& in, const WindowEvents&) {
                      EXPECT_TRUE(in.pointerWentDown());
                      // The fractions are scaled by the window first: 0.5 * 270 = 135, and 480 -
                      // 0.25 * 480 = 360.
                      EXPECT_EQ(in.pointerPosition(), glm::vec3(135, 360, 0));
                  }},
        EventCase{"SecondFingerDoesNotMoveThePointer",
                  {finger(SDL_FINGERDOWN, 7, 1, 0.5f, 0.5f), finger(SDL_FINGERMOTION, 7, 2, 0.9f, 0.9f),
                   finger(SDL_FINGERUP, 7, 2, 0.9f, 0.9f)},
                  [](const Input& in, const WindowEvents&) {
                      // Finger 2 moves and lifts while finger 1 stays down. Only the finger that
                      // started the press may move or end it, so the pointer stays at 0.5, 0.5,
                      // which is 135, 240.
                      EXPECT_TRUE(in.pointerHeld());
                      EXPECT_FALSE(in.pointerWentUp());
                      EXPECT_EQ(in.pointerPosition(), glm::vec3(135, 240, 0));
                  }},
        EventCase{"MouseEchoedAsTouchCountsOnce",
                  {finger(SDL_FINGERDOWN, SDL_MOUSE_TOUCHID, 0, 0.9f, 0.9f)},
                  [](const Input& in, const WindowEvents&) { EXPECT_FALSE(in.pointerWentDown()); }},
        EventCase{"EscapeTogglesThePauseOverlayAndDoesNotQuit", {keyEvent(SDL_KEYDOWN, SDLK_ESCAPE)},
                  [](const Input& in, const WindowEvents& ev) {
                      EXPECT_TRUE(ev.menuToggled);
                      EXPECT_FALSE(ev.quitRequested);
                      // The key also arrives as ordinary input, so raising the menu flag does not
                      // swallow it.
                      EXPECT_TRUE(in.keyWentDown("escape"));
                  }},
        EventCase{"QIsTheOverlaysQuitKey", {keyEvent(SDL_KEYDOWN, SDLK_q)},
                  [](const Input&, const WindowEvents& ev) {
                      // The key has a flag of its own, so the caller can tell it from a request to
                      // close the window and decide when it counts.
                      EXPECT_TRUE(ev.quitKey);
                      EXPECT_FALSE(ev.quitRequested);
                  }},
        EventCase{"ClosingTheWindowAsksToQuit", {windowEvent(SDL_WINDOWEVENT_CLOSE)},
                  [](const Input&, const WindowEvents& ev) { EXPECT_TRUE(ev.quitRequested); }},
        EventCase{"MTogglesMuteAndF3TheOverlay",
                  {keyEvent(SDL_KEYDOWN, SDLK_m), keyEvent(SDL_KEYDOWN, SDLK_F3)},
                  [](const Input& in, const WindowEvents& ev) {
                      // Both presses come in one poll, and neither flag may clear the other.
                      EXPECT_TRUE(ev.muteToggled);
                      EXPECT_TRUE(ev.overlayToggled);
                      EXPECT_FALSE(ev.quitRequested);
                      EXPECT_TRUE(in.keyWentDown("m"));
                      EXPECT_TRUE(in.keyWentDown("f3"));
                  }},
        EventCase{"F12AsksForAScreenshot", {keyEvent(SDL_KEYDOWN, SDLK_F12)},
                  [](const Input&, const WindowEvents& ev) { EXPECT_TRUE(ev.screenshotRequested); }},
        EventCase{"SpaceIsAKeyWithItsLowerCaseName", {keyEvent(SDL_KEYDOWN, SDLK_SPACE)},
                  [](const Input& in, const WindowEvents& ev) {
                      // No key-up is sent, so the key still counts as held once the frame has
                      // begun.
                      EXPECT_TRUE(in.keyHeld("space"));
                      EXPECT_FALSE(ev.muteToggled);
                  }},
        EventCase{"LosingFocusPausesAndRegainingResumes",
                  {windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)},
                  [](const Input&, const WindowEvents& ev) {
                      // Loss and gain arrive in the same poll. The gain must not wipe out the
                      // loss, so the caller sees both requests.
                      EXPECT_TRUE(ev.pauseRequested());
                      EXPECT_TRUE(ev.resumeRequested());
                  }},
        EventCase{"LosingFocusMidPressReleasesThePointer",
                  {mouseButton(SDL_MOUSEBUTTONDOWN, 30, 40), windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)},
                  [](const Input& in, const WindowEvents& ev) {
                      EXPECT_TRUE(ev.focusLost);
                      // The row sends no button release, so this one comes from the focus loss. It
                      // keeps the last pointer position, 480 - 40 = 440 from the bottom.
                      EXPECT_TRUE(in.pointerWentUp());
                      EXPECT_EQ(in.pointerPosition(), glm::vec3(30, 440, 0));
                  }},
        EventCase{"MinimisingPauses", {windowEvent(SDL_WINDOWEVENT_MINIMIZED)},
                  [](const Input&, const WindowEvents& ev) {
                      EXPECT_TRUE(ev.minimized);
                      // The row sends no focus event, so minimising has to be enough to ask for a
                      // pause.
                      EXPECT_TRUE(ev.pauseRequested());
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sr::platform
