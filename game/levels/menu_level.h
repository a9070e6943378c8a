#pragma once
// The row of level badges on the HUD: the numbers of the current block of five levels, each
// badge coloured as passed, current or locked.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/data/field_codec.h"

namespace sr {

class Image;
class Text;
class TypeRegistry;

enum class BadgeState { Passed, Current, Locked };

// The labels and states of a row of `count` badges for level `level`.
struct BadgeRow {
    std::vector<int> numbers;
    std::vector<BadgeState> states;
};
BadgeRow badgeRow(int level, int count);

class MenuLevel : public Component {
public:
    std::vector<Handle<Image>> Levels_img;
    std::vector<Handle<Text>> Levels_txt;
    Color PassedlvlCol;
    Color CurrentlvlCol;
    Color LockedLevelCol;

    void SetLevelNum(int LvlNum);

    unsigned frameCallbacks() const override { return 0; }
    static void reflect(TypeRegistry& registry);
};

// Shown before the run starts; it has nothing of its own to do.
class StartMenu : public Component {
public:
    unsigned frameCallbacks() const override { return 0; }
    static void reflect(TypeRegistry& registry);
};

}  // namespace sr
