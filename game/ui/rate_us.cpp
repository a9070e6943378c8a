/*
 * Decides when the rating prompt shows, tracks the lit stars and handles submitting. RateUsStar
 * forwards pointer events to RateStar_Click(), which updates starCount, the state that both
 * colouring and Btn_Submit() read. Closing by button or after a rating ends in
 * RateUs_ActiveMenu(false), the one place where the owner's callback runs. The saved flag set by
 * Rate() stops later automatic prompts but not ones the player asks for.
 */
#include "game/ui/rate_us.h"

#include <string>

#include "engine/anim/animation.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/field_codec.h"
#include "engine/data/type_builder.h"
#include "engine/ui/graphics.h"
#include "game/levels/player_prefs.h"
#include "game/levels/saved_progress.h"
#include "game/services/service_sdks.h"

namespace sr {

// Each failure uses the comma operator: err is assigned first, then false is returned. A "comment"
// key is accepted but not stored, so write() does not bring it back.
bool FieldCodec<RateUs_Remote>::read(JsonIn j, RateUs_Remote& v, LoadContext& ctx, std::string& err) {
    if (!j.is_object()) return err = "expected {\"levels\": [level numbers]}, got " + jsonKind(j), false;
    for (auto& [key, x] : j.items())
        if (key != "levels" && key != "comment") return err = "unknown key '" + key + "' (expected: levels)", false;
    if (!j.contains("levels")) return err = "\"levels\" is missing: the level numbers after which the prompt may show", false;
    std::string e;
    if (!FieldCodec<std::vector<std::int32_t>>::read(j["levels"], v.levels, ctx, e)) return err = "levels: " + e, false;
    return true;
}

void FieldCodec<RateUs_Remote>::write(const RateUs_Remote& v, JsonOut j) {
    j.setObject();
    FieldCodec<std::vector<std::int32_t>>::write(v.levels, j["levels"]);
}

void RateUs::reflect(TypeRegistry& r) {
    TypeBuilder<RateUs>(r, "RateUs")
        .field("starImages", &RateUs::starImages)
        .field("RemoteData", &RateUs::RemoteData)
        .field("color_selectd", &RateUs::color_selectd)
        .field("color_notSelcted", &RateUs::color_notSelcted)
        .field("Anim", &RateUs::Anim)
        .op("Btn_Submit", &RateUs::Btn_Submit)
        .op("Menu_Close", &RateUs::Menu_Close)
        .op("RateUs_ActiveMenu", &RateUs::RateUs_ActiveMenu);
}

void RateUsStar::reflect(TypeRegistry& r) {
    TypeBuilder<RateUsStar>(r, "RateUsStar")
        .field("rateUs_script", &RateUsStar::rateUs_script)
        .field("starNum", &RateUsStar::starNum);
}

bool RateUs::isRateDone() { return PlayerPrefs::getBool(saved::IsRateDone, saved::IsRateDoneDefault); }

void RateUs::setRateDone(bool done) { PlayerPrefs::setBool(saved::IsRateDone, done); }

// A player's click wins over both the saved flag and the list. Otherwise the prompt must be
// unrated and the level listed: with levels {5, 12}, level 12 passes and 13 does not. An empty
// list means no automatic prompt.
bool RateUs::RateUs_Availability(int currentLevel, bool isPlayerClick) {
    const bool done = isRateDone();
    Log::debug(std::string(">> rateUs. isDone:") + (done ? "True" : "False") + "  ");
    if (done && !isPlayerClick) return false;
    if (isPlayerClick) return true;
    for (std::int32_t level : RemoteData.levels)
        if (level == currentLevel) return true;
    return false;
}

// Applies the answer as well as returning it, so a level that is not due also hides a prompt that
// is still up and runs its close callback.
bool RateUs::RateUs_IsRateTime(int currentLevel) {
    const bool due = RateUs_Availability(currentLevel, false);
    RateUs_ActiveMenu(due);
    return due;
}

bool RateUs::showing() const { return gameObject().activeInHierarchy(); }

void RateUs::RateUs_ActiveMenu(bool isActive) {
    // The owner hears of a close only when the prompt was up: hiding a prompt that never showed
    // closes nothing, and must not run the owner's resume a second time.
    if (!isActive && CloseCallBack && gameObject().activeSelf()) {
        // The callback runs while the object is still active, so it must not close the prompt
        // itself: that call would pass the same test and run it again.
        auto callBack = CloseCallBack;  // it may set a new one
        callBack();
    }
    gameObject().setActive(isActive);
}

void RateUs::start() { RateStar_ChangeColor(); }

void RateUs::onEnable() {
    if (Anim) Anim->play("RateUs_Open");
}

// Tolerates an index past the list and an empty handle, so callers need not check either.
void RateUs::setStarColor(size_t i, const Color& c) {
    if (i < starImages.size())
        if (Graphic* g = starImages[i].get()) g->color = c;
}

void RateUs::pulseStar(size_t i) {
    if (i < starImages.size())
        if (Graphic* g = starImages[i].get())
            if (auto* anim = g->gameObject().getComponent<Animation>()) anim->play("RateStar_Pulse");
}

void RateUs::RateStar_ChangeColor() {
    // starCount is a count and i starts at 0: with starCount 3, indices 0 to 2 are lit. The cast
    // keeps the comparison signed.
    for (size_t i = 0; i < starImages.size(); ++i)
        setStarColor(i, std::int64_t(i) < starCount ? color_selectd : color_notSelcted);
}

// Exit leaves starCount alone, so the last star hovered stays chosen after the pointer moves off.
// starNum counts from 1, hence the index minus one: entering star 4 pulses index 3 and lights
// four. Pressing that star afterwards does not pulse it again, because the count is unchanged.
void RateUs::RateStar_Click(StarBtnEnum starBtnCondition, int starNum) {
    if (starBtnCondition != StarBtnEnum::Exit) {
        if (starNum != starCount && starNum >= 1) pulseStar(size_t(starNum - 1));
        starCount = starNum;
    }
    RateStar_ChangeColor();
}

void RateUs::Btn_Submit() {
    if (starCount >= 1) {
        // Taken before Rate(), which closes the prompt and runs the owner's callback; the log then
        // reports what was submitted.
        const std::int32_t stars = starCount;
        Rate();
        Log::debug(">>> RateUs - Toast Rate Done. star: " + std::to_string(stars));
    } else {
        Log::debug(">>> RateUs - didant Rate. star: " + std::to_string(starCount));
        world().startRoutine(*this, RateColorWave());
    }
}

void RateUs::Menu_Close() { RateUs_ActiveMenu(false); }

void RateUs::Rate() {
    Log::debug(">>> Rate_FullStar");
    // Recorded before the store is asked for, so the rating counts as done even with no review
    // service installed.
    setRateDone(true);
    if (StoreReviewService* store = ServiceSdks::current().storeReview)
        store->openReviewPage();
    else
        Log::warn("store review: no store-review service is installed; the review page is not opened");
    BackMenu();
}

void RateUs::BackMenu() {
    Log::debug(">>> RateUs - backMenu");
    RateUs_ActiveMenu(false);
}

// Lights the stars one after another, holds, then restores the colours, twice. Five stars take 4 x
// 0.08 s plus 0.4 s, or 0.72 s a pass and 1.44 s in all; the last star has no step wait because
// the hold follows it.
Routine RateUs::RateColorWave() {
    for (int pass = 0; pass < kWavePasses; ++pass) {
        for (size_t i = 0; i < starImages.size(); ++i) {
            setStarColor(i, color_selectd);
            pulseStar(i);
            if (i + 1 < starImages.size()) co_await WaitSeconds{kWaveStep};
        }
        co_await WaitSeconds{kWaveHold};
        // Restores from the current starCount, so a star chosen during the wave stays lit.
        RateStar_ChangeColor();
    }
}

// Lists the event kinds this star asks for; it must agree with the cases in onPointerEvent().
unsigned RateUsStar::pointerEvents() const {
    return PointerEventKind::Down | PointerEventKind::Enter | PointerEventKind::Exit;
}

void RateUsStar::onPointerEvent(const PointerEvent& e) {
    RateUs* prompt = rateUs_script.get();
    if (!prompt) return;
    switch (e.kind) {
        case PointerEventKind::Down: prompt->RateStar_Click(RateUs::StarBtnEnum::Down, starNum); break;
        case PointerEventKind::Enter: prompt->RateStar_Click(RateUs::StarBtnEnum::Enter, starNum); break;
        case PointerEventKind::Exit: prompt->RateStar_Click(RateUs::StarBtnEnum::Exit, starNum); break;
        default: break;
    }
}

}  // namespace sr
