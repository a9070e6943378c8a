// The rate-us prompt: when it shows after a win, what its stars and submit do, the wave over the
// stars, and its close handing back to the win panel; the scenarios through the headless runner
// on a fresh data folder each.

#include <gtest/gtest.h>

#include "apps/stackrunner/modules.h"
#include "engine/anim/animation.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/prefs/prefs_store.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "game/levels/player_prefs.h"
#include "game/ui/rate_us.h"
#include "game/ui/ui_manager.h"
#include "game/ui/win_panel.h"
#include "harness.h"

namespace sr::test {
namespace {

// ---- The prompt on its own: five stars in a world built in code ----

class Prompt : public ::testing::Test {
protected:
    void SetUp() override {
        app::registerAllTypes(registry);
        world = std::make_unique<World>(registry);
        store = PrefsStore::inMemory();
        // The installed store is a plain pointer and the fixture keeps ownership. Ratings go to
        // memory, so no test leaves one behind for the next.
        PlayerPrefs::install(store.get());
        // The panel, its stars and their links are made as one batch, so the prompt is fully wired
        // by the time creation ends.
        world->beginCreation();
        panel = world->createObject("RatePanel");
        rate = panel->addComponent<RateUs>();
        for (int i = 0; i < 5; ++i) {
            GameObject* star = world->createObject("Star" + std::to_string(i + 1), &panel->transform());
            stars.push_back(star->addComponent<Text>());
            rate->starImages.emplace_back(stars.back());
            auto* s = star->addComponent<RateUsStar>();
            s->rateUs_script = rate;
            // Stars count from 1 while the vectors count from 0, which is why star() below
            // subtracts one.
            s->starNum = i + 1;
        }
        rate->RemoteData.levels = {3, 7};
        world->endCreation();
        // Starts hidden, as the prompt does in play; a test opens it through RateUs_ActiveMenu.
        panel->setActive(false);
    }
    // Runs before the fixture's members are destroyed, so PlayerPrefs never points at a dead
    // store.
    void TearDown() override { PlayerPrefs::install(nullptr); }

    // Which stars show lit, as "YYY..": Y lit, . unlit, ? neither colour.
    std::string lit() const {
        std::string out;
        for (Text* t : stars)
            out += t->color == rate->color_selectd ? 'Y' : t->color == rate->color_notSelcted ? '.' : '?';
        return out;
    }
    void frame(float dt) { world->frame(dt); }
    void star(int n, PointerEventKind kind) {
        PointerEvent e;
        e.kind = kind;
        // The event goes straight to the star's component; no layout or hit test is involved, so
        // the stars need no size or position.
        stars[size_t(n - 1)]->gameObject().getComponent<RateUsStar>()->onPointerEvent(e);
    }

    // Declared before the world that is built on it. Members are destroyed in reverse order, so
    // the registry outlives the world.
    TypeRegistry registry;
    std::unique_ptr<World> world;
    std::unique_ptr<PrefsStore> store;
    GameObject* panel = nullptr;
    RateUs* rate = nullptr;
    std::vector<Text*> stars;
};

TEST_F(Prompt, ShowsAfterTheListedLevelsOnlyUntilRatedAndAlwaysWhenThePlayerAsks) {
    struct Case {
        int level;
        bool rated, playerClick, available;
    };
    // The list is {3, 7}. A level must match exactly, so 4 and 8 stay quiet, as do 0 and
    // negatives. Being rated turns 3 from true to false, and a request by the player overrides
    // both the list and the rating.
    const Case cases[] = {
        {1, false, false, false}, {3, false, false, true},  {4, false, false, false}, {7, false, false, true},
        {8, false, false, false}, {0, false, false, false}, {-3, false, false, false}, {5, false, true, true},
        {3, true, false, false},  {7, true, false, false},  {3, true, true, true},    {9, true, true, true},
    };
    for (const Case& c : cases) {
        // Set for each case, so no row depends on the one before it.
        RateUs::setRateDone(c.rated);
        LogCapture log;
        EXPECT_EQ(rate->RateUs_Availability(c.level, c.playerClick), c.available)
            << "level " << c.level << (c.rated ? ", rated" : "") << (c.playerClick ? ", asked" : "");
        EXPECT_TRUE(log.contains(std::string(">> rateUs. isDone:") + (c.rated ? "True" : "False") + "  "));
    }
    RateUs::setRateDone(false);
    // Unlike RateUs_Availability, which just answers, this call also shows or hides the panel to
    // match: 7 brings it up and 8 takes it down again.
    EXPECT_TRUE(rate->RateUs_IsRateTime(7));
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_FALSE(rate->RateUs_IsRateTime(8));
    EXPECT_FALSE(panel->activeSelf());
}

TEST_F(Prompt, HoverAndPressLightTheStarsUpToTheOneAndLeavingKeepsThem) {
    rate->RateUs_ActiveMenu(true);
    frame(0.016f);
    EXPECT_EQ(lit(), ".....") << "every star starts unlit";
    star(3, PointerEventKind::Enter);
    EXPECT_EQ(lit(), "YYY..");
    star(3, PointerEventKind::Exit);
    EXPECT_EQ(lit(), "YYY..") << "moving off the stars leaves them lit";
    star(5, PointerEventKind::Down);
    EXPECT_EQ(lit(), "YYYYY");
    // A lower star puts out those above it, so the count is replaced and not raised to a maximum.
    rate->RateStar_Click(RateUs::StarBtnEnum::Click, 1);
    EXPECT_EQ(lit(), "Y....");
    // The exit names a star other than the current count, so taking over its number would show as
    // 4.
    rate->RateStar_Click(RateUs::StarBtnEnum::Exit, 4);
    EXPECT_EQ(rate->starCount, 1) << "an exit changes no count";
}

// Submit with no star lit: the stars light one by one 0.08 s apart, stay lit 0.4 s and go back to
// the count, twice; the prompt stays up and nothing is rated.
TEST_F(Prompt, TheWaveLightsOneStarEveryStepHoldsThenRestoresTwice) {
    rate->RateUs_ActiveMenu(true);
    frame(0.01f);
    // The stars light at 0, 0.08, 0.16, 0.24 and 0.32 s, and the hold ends at 0.32 + 0.4 = 0.72.
    // The second pass repeats this from there, with its last star at 1.04 and its end at 1.44. The
    // samples keep clear of these moments, so being a frame early or late does not matter.
    const struct {
        double t;  // seconds after submit
        const char* lit;
    } samples[] = {
        {0.00, "Y...."}, {0.04, "Y...."}, {0.12, "YY..."}, {0.20, "YYY.."}, {0.28, "YYYY."},
        {0.36, "YYYYY"}, {0.70, "YYYYY"},  // the last star at 0.32, then held 0.4 s
        {0.74, "Y...."},                   // 0.72: back to the count, and the second pass at once
        {0.84, "YY..."}, {1.08, "YYYYY"}, {1.42, "YYYYY"},
        {1.46, "....."}, {2.50, "....."},  // 1.44: the wave is over
    };
    LogCapture log;
    // The first star lights within this call, before a frame runs, which is what the sample at
    // 0.00 checks.
    rate->Btn_Submit();
    EXPECT_TRUE(log.contains(">>> RateUs - didant Rate. star: 0"));
    double t = 0.0;
    for (const auto& s : samples) {
        // Adding 0.01 again and again drifts a little. The tolerance stops a sum just under the
        // sample time from running one frame too many.
        while (t + 1e-9 < s.t) {
            frame(0.01f);
            t += 0.01;
        }
        EXPECT_EQ(lit(), s.lit) << "at " << s.t << " s";
    }
    EXPECT_TRUE(panel->activeSelf()) << "the wave never closes the prompt";
    EXPECT_FALSE(RateUs::isRateDone());
    EXPECT_FALSE(log.contains(">>> Rate_FullStar"));
}

TEST_F(Prompt, TheWaveRestoresToTheCountOfThatMomentNotOfItsStart) {
    rate->RateUs_ActiveMenu(true);
    frame(0.01f);
    rate->Btn_Submit();
    // 0.5 s in, all five stars are lit and held, so the hover changes the count in the middle of
    // the first pass.
    for (int i = 0; i < 50; ++i) frame(0.01f);
    star(2, PointerEventKind::Enter);  // hovered during the wave
    // Now at 0.76 s: past the restore at 0.72 and before the second pass reaches star 2 at 0.80.
    // Star 2 can be lit only by the restored count; going back to the starting count of 0 would
    // show "Y....".
    for (int i = 0; i < 26; ++i) frame(0.01f);
    EXPECT_EQ(lit(), "YY...") << "the first pass ends on the count of now";
}

TEST_F(Prompt, EachCloseCallsTheCallbackOnceBeforeHidingAndWithNoneJustHides) {
    rate->RateUs_ActiveMenu(true);
    frame(0.01f);
    int calls = 0;
    bool shownDuringCall = false;
    rate->SetCallback([&] {
        ++calls;
        // Records whether the panel is still up inside the callback; checking after the close
        // would always find it hidden.
        shownDuringCall = panel->activeSelf();
    });
    rate->Menu_Close();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(shownDuringCall) << "the callback runs before the prompt hides";
    EXPECT_FALSE(panel->activeSelf());
    // The callback is still set, so it is the hidden panel that stops a second call.
    rate->Menu_Close();
    EXPECT_EQ(calls, 1) << "closing a prompt that is not up closes nothing";
    EXPECT_FALSE(RateUs::isRateDone()) << "a close is not a rating";

    // With no callback to run, the close must skip the call and still hide the panel.
    rate->CloseCallBack = nullptr;
    rate->RateUs_ActiveMenu(true);
    rate->Menu_Close();
    EXPECT_FALSE(panel->activeSelf());
}

TEST_F(Prompt, ASubmitWithStarsRatesForGoodWithOneStarAsWithFive) {
    for (int n : {1, 5}) {
        // The round before has left the rating done, so it is undone to give both rounds the same
        // start.
        RateUs::setRateDone(false);
        rate->RateUs_ActiveMenu(true);
        frame(0.01f);
        int calls = 0;
        rate->SetCallback([&] { ++calls; });
        star(n, PointerEventKind::Down);
        LogCapture log;
        // With a count above zero the submit rates and closes at once, and no wave runs. The
        // number of stars makes no difference to the path taken.
        rate->Btn_Submit();
        EXPECT_TRUE(RateUs::isRateDone()) << n;
        EXPECT_EQ(calls, 1) << n;
        EXPECT_FALSE(panel->activeSelf()) << n;
        const auto lines = log.lines();
        std::vector<std::string> texts;
        for (auto& l : lines)
            if (l.text.rfind(">>", 0) == 0) texts.push_back(l.text);
        const std::vector<std::string> expected = {">>> Rate_FullStar", ">>> RateUs - backMenu",
                                                   ">>> RateUs - Toast Rate Done. star: " + std::to_string(n)};
        EXPECT_EQ(texts, expected) << n;
        // The rating is stored as a 32-bit integer 1 rather than a boolean; the saved type is
        // checked along with the value.
        EXPECT_EQ(PlayerPrefs::current().get("isRateDone"), PrefsStore::Value(std::int32_t(1)));
    }
}

// ---- Through the game: the win panel hands over to the prompt ----

// Plays the saved level to a win and waits for the win panel (and what it hands over to).
void winLevel(Scenario& s, int level) {
    // Has to be saved before time runs, because the level is picked while the game starts up; the
    // report after 1.2 s confirms it.
    PlayerPrefs::setInt("CurrentLevel", level);
    s.seconds(1.2);
    ASSERT_EQ(s.report()["level"], level);
    press(s, "StartMenu");
    s.player()->Win();
    s.seconds(2.0);
}

bool winPanelOpened() {
    auto* anim = hud("WinPanel")->getComponent<Animation>();
    // No clip is current until one has played, so the pointer is tested before its name is read.
    return anim->currentClip() && anim->currentClip()->name == "WinPanel_Open";
}

TEST(RateUsFlow, AfterAListedLevelTheWinPanelWaitsForThePromptAndARatingEndsItForGood) {
    Scenario s("#0");
    LogCapture log;
    winLevel(s, 3);
    ASSERT_EQ(s.report()["panel"], "rate");
    EXPECT_TRUE(log.contains("open rate"));
    EXPECT_FALSE(winPanelOpened()) << "the win panel waits for the prompt";
    // The controls exist already but are scaled to almost nothing, so scale and not presence tells
    // whether they are up.
    EXPECT_LT(hud("WinPanel/Card/Buttons")->transform().localScale().x, 0.01f) << "its controls are not up";

    press(s, "RatePanel/Card/Stars/Star4");
    EXPECT_EQ(hud("RatePanel")->getComponent<RateUs>()->starCount, 4);
    press(s, "RatePanel/Card/SubmitBtn");
    EXPECT_TRUE(RateUs::isRateDone());
    EXPECT_TRUE(log.contains("store review: headless, so the review page https://")) << "headless only logs";
    // No time is advanced here beyond what the press itself takes: closing the prompt hands
    // straight back to the win panel.
    EXPECT_EQ(s.report()["panel"], "win");
    EXPECT_TRUE(winPanelOpened()) << "the close resumes the win panel";
    s.seconds(0.5);
    EXPECT_TRUE(hud("WinPanel/Card/Buttons/NextBtn")->activeInHierarchy());
    EXPECT_NEAR(hud("WinPanel/Card/Buttons")->transform().localScale().x, 1.0f, 1e-3f);

    // Rated: the next listed level, even after the program starts again, goes straight on.
    s.restart();
    // Drops the "open rate" line of the first win, which would otherwise fail the check at the
    // end.
    log.clear();
    winLevel(s, 8);
    EXPECT_EQ(s.report()["panel"], "win");
    EXPECT_TRUE(winPanelOpened());
    EXPECT_TRUE(log.contains(">> rateUs. isDone:True  "));
    EXPECT_FALSE(log.contains("open rate"));
}

TEST(RateUsFlow, ClosingWithoutRatingResumesTheWinPanelAndAsksAgainOnlyAtTheNextListedLevel) {
    Scenario s("#0");
    winLevel(s, 3);
    ASSERT_EQ(s.report()["panel"], "rate");
    // The same button that rated in the test above: with a count of 0 it leads to the wave
    // instead, and the panel stays.
    press(s, "RatePanel/Card/SubmitBtn");  // no star lit: the wave, the prompt stays
    EXPECT_EQ(s.report()["panel"], "rate");
    press(s, "RatePanel/Card/LaterBtn");
    EXPECT_EQ(s.report()["panel"], "win");
    EXPECT_TRUE(winPanelOpened());
    EXPECT_FALSE(RateUs::isRateDone());

    // Moving on by the button shows that the win panel works normally after the prompt has been
    // put off.
    press(s, "WinPanel/Card/Buttons/NextBtn");
    s.seconds(0.5);
    ASSERT_EQ(s.report()["level"], 4);
    press(s, "StartMenu");
    s.player()->Win();
    s.seconds(2.0);
    EXPECT_EQ(s.report()["panel"], "win") << "level 4 is not listed";

    s.restart();
    winLevel(s, 8);
    EXPECT_EQ(s.report()["panel"], "rate") << "not rated yet: asked again at the next listed level";
    // Closes the same way as LaterBtn did above: nothing is rated and the win panel resumes.
    press(s, "RatePanel/Card/CloseBtn");
    EXPECT_EQ(s.report()["panel"], "win");
    EXPECT_TRUE(winPanelOpened());
}

}  // namespace
}  // namespace sr::test
