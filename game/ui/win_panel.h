#pragma once
// The win panel: each time it shows it chooses between its prize control (after every fifth
// level) and its next control, and fades in; when the fade-in ends (the clip calls OnFade) it
// opens, or first hands over to the rate-us prompt when that is due.

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace sr {

class Animation;
class RateUs;
class TypeRegistry;

class WinPanel : public Component {
public:
    Handle<GameObject> PrizeBtn;
    Handle<GameObject> NextBtn;
    Handle<RateUs> RatePanel;

    // Whether the prize control shows after winning `level`.
    static bool prizeAfter(int level);

    void OnFade();
    void OnRateFinished();

    void awake() override;
    void onEnable() override;
    unsigned frameCallbacks() const override { return 0; }
    static void reflect(TypeRegistry& registry);

private:
    Handle<Animation> Anim;
};

}  // namespace sr
