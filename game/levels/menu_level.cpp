/*
 * Computes the labels and states of a badge row from a level number, then applies them to the HUD.
 * SetLevelNum takes the row length from the image list, so badgeRow gives one entry per image, and
 * none for an empty list.
 */
#include "game/levels/menu_level.h"

#include "engine/data/type_builder.h"
#include "engine/ui/graphics.h"

namespace sr {

BadgeRow badgeRow(int level, int count) {
    BadgeRow row;
    if (count <= 0) return row;
    int pos = level % count;
    // A multiple of count is the last badge, not position 0. With five badges, level 7 gives
    // numbers 6 to 10 and the second is current; level 10 gives the same numbers with the fifth
    // current.
    if (level >= 2 && pos == 0) pos = count;
    const int current = pos - 1;
    // The numbering steps by five whatever the row's length.
    const int first = ((level - 1) / 5) * 5 + 1;
    for (int i = 0; i < count; ++i) {
        row.numbers.push_back(first + i);
        row.states.push_back(i < current ? BadgeState::Passed : i == current ? BadgeState::Current : BadgeState::Locked);
    }
    return row;
}

void MenuLevel::SetLevelNum(int LvlNum) {
    const BadgeRow row = badgeRow(LvlNum, int(Levels_img.size()));
    for (size_t i = 0; i < row.numbers.size(); ++i) {
        // The label list may be shorter than the image list, and empty handles are skipped.
        if (i < Levels_txt.size() && Levels_txt[i]) Levels_txt[i]->setText(std::to_string(row.numbers[i]));
        if (Image* img = Levels_img[i].get()) {
            switch (row.states[i]) {
            case BadgeState::Passed: img->color = PassedlvlCol; break;
            case BadgeState::Current: img->color = CurrentlvlCol; break;
            case BadgeState::Locked: img->color = LockedLevelCol; break;
            }
        }
    }
}

void MenuLevel::reflect(TypeRegistry& r) {
    TypeBuilder<MenuLevel>(r, "MenuLevel")
        .field("Levels_img", &MenuLevel::Levels_img)
        .field("Levels_txt", &MenuLevel::Levels_txt)
        .field("PassedlvlCol", &MenuLevel::PassedlvlCol)
        .field("CurrentlvlCol", &MenuLevel::CurrentlvlCol)
        .field("LockedLevelCol", &MenuLevel::LockedLevelCol)
        .op("SetLevelNum", &MenuLevel::SetLevelNum);
}

void StartMenu::reflect(TypeRegistry& r) { TypeBuilder<StartMenu>(r, "StartMenu"); }

}  // namespace sr
