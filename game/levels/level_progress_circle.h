#pragma once
// A circular level badge: the level number, the next one, and a fill easing toward its target.
// One instance lives across scene loads; a copy met in a later scene removes itself.

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/data/field_codec.h"

namespace sr {

class Image;
class Text;
class TypeRegistry;

class LevelProgress_Circle : public Component {
public:
    static Handle<LevelProgress_Circle> instance;

    bool isTestNum = false;
    int testLevel = 0;
    Handle<Image> fillImage;
    Handle<Text> num1_text;
    Handle<Text> num2_text;

    void RefreshAll(int levelNum);
    void RefreshAll(int levelNum, const Color& fillColor);
    void Fill_Change(float perc);
    float target() const { return perc_virtual; }

    void awake() override;
    void update() override;
    void onDestroy() override;
    unsigned frameCallbacks() const override { return kUpdate; }
    static void reflect(TypeRegistry& registry);

private:
    float perc_virtual = 0.0f;
};

}  // namespace sr
