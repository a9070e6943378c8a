#pragma once
// The prize panel after every fifth level: a row of gem boxes, three openings per showing, each
// box paying a random prize through six flying gem icons; a rewarded ad closes the boxes and
// grants three openings again (at most twice a scene); the finish control pops up 2.5 s after
// the last opening and leads on to the next level.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "game/effects/gem_ui.h"

namespace sr {

class Animation;
class RectTransform;
class Text;
class TypeRegistry;
class Prize;

class PrizePanel : public Component {
public:
    std::int32_t BoxLeft = 3;
    static Handle<PrizePanel> Instance;

    // --- authored ---
    Pooled<Gem_UI> GemPref;
    Handle<RectTransform> GemCollectPoint;
    Handle<Text> Continue_txt;
    Handle<Animation> Anim;  // clips "PrizePanel_Idle" and "FinishBtn_pop"
    std::vector<Handle<Prize>> Boxes;
    Handle<GameObject> AdBtn;
    Handle<GameObject> FinishBtn;  // hidden until it pops up

    bool SelectBox();
    int OpenPrize(const std::vector<glm::vec3>& Pos);
    void WatchAD();
    void OnADFinished(bool Succes);
    void ShowFinishBtn();
    void Close();
    std::int32_t adRefills() const { return addNum; }

    void awake() override;
    void onEnable() override;
    void onDestroy() override;
    unsigned frameCallbacks() const override { return 0; }
    static void reflect(TypeRegistry& registry);

private:
    void ResetPanel();
    std::int32_t addNum = 0;
};

class Prize : public Component {
public:
    Handle<Animation> Anim;  // clips "Prize_Idle" and "Prize_Open"
    bool IsSelected = false;
    std::vector<glm::vec3> LocalPos;  // icon start offsets from the box, at most six
    Handle<Text> GemAmount_txt;

    void Click();
    void Open();  // the "Prize_Open" clip's event
    void ResetBox();

    void awake() override;
    void onEnable() override;
    unsigned frameCallbacks() const override { return 0; }
    static void reflect(TypeRegistry& registry);
};

}  // namespace sr
