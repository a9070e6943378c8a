#pragma once
// The rate-us prompt: after a won level named in its levels list the win panel asks it whether to
// show. A row of stars lights up to the one touched or hovered; submitting with a star lit records
// the rating for good, opens this app's review page in the store and closes; submitting with none
// lit runs a wave over the stars instead. Every close calls back the prompt's owner.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/routine.h"
#include "engine/data/field_codec_fwd.h"
#include "engine/ui/pointer.h"

namespace sr {

class Animation;
class Graphic;
class TypeRegistry;

// The levels after which the prompt may show.
struct RateUs_Remote {
    std::vector<std::int32_t> levels;
};

template <>
struct FieldCodec<RateUs_Remote> {
    static std::string name() { return "rate-us levels ({\"levels\": [level numbers]})"; }
    static bool read(JsonIn j, RateUs_Remote& v, LoadContext& ctx, std::string& err);
    static void write(const RateUs_Remote& v, JsonOut j);
};

class RateUs : public Component {
public:
    enum class StarBtnEnum { Enter = 0, Exit = 1, Click = 2, Down = 3 };

    // The wave's steps: a star every 0.08 s, all of them held 0.4 s, two passes.
    static constexpr float kWaveStep = 0.08f;
    static constexpr float kWaveHold = 0.4f;
    static constexpr int kWavePasses = 2;

    std::vector<Handle<Graphic>> starImages;
    std::int32_t starCount = 0;
    RateUs_Remote RemoteData;
    Color color_selectd{1.0f, 0.92156863f, 0.015686275f, 1.0f};
    Color color_notSelcted{0.5f, 0.5f, 0.5f, 1.0f};
    std::function<void()> CloseCallBack;
    // Plays "RateUs_Open" each time the prompt shows (not part of the prompt's logic).
    Handle<Animation> Anim;

    // The saved "isRateDone".
    static bool isRateDone();
    static void setRateDone(bool done);

    bool RateUs_IsRateTime(int currentLevel);
    bool RateUs_Availability(int currentLevel, bool isPlayerClick);
    void SetCallback(std::function<void()> callBack) { CloseCallBack = std::move(callBack); }
    void RateUs_ActiveMenu(bool isActive);
    void RateStar_Click(StarBtnEnum starBtnCondition, int starNum);
    void Btn_Submit();
    void Menu_Close();

    bool showing() const;

    void start() override;
    void onEnable() override;
    unsigned frameCallbacks() const override { return 0; }
    static void reflect(TypeRegistry& registry);

private:
    void RateStar_ChangeColor();
    void Rate();
    void BackMenu();
    Routine RateColorWave();
    void setStarColor(size_t i, const Color& c);
    // A star that lights up jumps ("RateStar_Pulse" on its own clip player, when it has one).
    void pulseStar(size_t i);
};

// One star of the prompt: a press or the pointer coming over it lights the stars up to it.
class RateUsStar : public Component, public PointerHandler {
public:
    Handle<RateUs> rateUs_script;
    std::int32_t starNum = 1;

    unsigned pointerEvents() const override;
    void onPointerEvent(const PointerEvent& e) override;
    unsigned frameCallbacks() const override { return 0; }
    static void reflect(TypeRegistry& registry);
};

}  // namespace sr
