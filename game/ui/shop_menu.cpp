/*
 * Sells random skin unlocks for gems, pays gems for a watched ad, and keeps the owned and worn
 * skins in PlayerPrefs. On awake the saved list is checked and turned into button states; from
 * then on PurchasedIndexes records ownership and CurrentSelected the highlighted item. A paid
 * unlock runs from GemPurchase through UIManager::UseGem to UnlockItem and SelectItem, after which
 * the list is saved and the purchase controls are refreshed. A press on an item arrives through
 * ShopBtn::Choose, which finds the menu by Instance. Skins are saved by their position in Items,
 * so reordering that list changes what an existing save means.
 */
#include "game/ui/shop_menu.h"

#include <algorithm>

#include "engine/anim/animation.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/data/type_builder.h"
#include "engine/ui/button.h"
#include "engine/ui/graphics.h"
#include "game/ads/velmora_ad_manager.h"
#include "game/levels/game_manager.h"
#include "game/levels/player_prefs.h"
#include "game/ui/ui_manager.h"

namespace sr {

Handle<ShopMenu> ShopMenu::Instance;

void ShopMenu::reflect(TypeRegistry& r) {
    TypeBuilder<ShopMenu>(r, "ShopMenu")
        .field("GemAmount", &ShopMenu::GemAmount)
        .field("Items", &ShopMenu::Items)
        .field("GemAmount_txt", &ShopMenu::GemAmount_txt)
        .field("GemPurchaseBtn", &ShopMenu::GemPurchaseBtn)
        .field("Hint_txt", &ShopMenu::Hint_txt)
        .field("Anim", &ShopMenu::Anim)
        .field("WornIcon", &ShopMenu::WornIcon)
        .op("GemPurchase", &ShopMenu::GemPurchase)
        .op("AddPurchase", &ShopMenu::AddPurchase);
}

void ShopBtn::reflect(TypeRegistry& r) {
    TypeBuilder<ShopBtn>(r, "ShopBtn")
        .field("Img", &ShopBtn::Img)
        .field("Border", &ShopBtn::Border)
        .field("button", &ShopBtn::button)
        .field("Icon", &ShopBtn::Icon)
        .field("LockIcon", &ShopBtn::LockIcon)
        .field("MaterialPreset", &ShopBtn::MaterialPreset)
        .field("TrailCol", &ShopBtn::TrailCol)
        .field("SelectedCol", &ShopBtn::SelectedCol)
        .field("DeSelectedCol", &ShopBtn::DeSelectedCol)
        .field("LockMark", &ShopBtn::LockMark)
        .field("SelectedMark", &ShopBtn::SelectedMark)
        .field("Anim", &ShopBtn::Anim)
        .op("Choose", &ShopBtn::Choose);
}

void WornSkinIcon::reflect(TypeRegistry& r) {
    TypeBuilder<WornSkinIcon>(r, "WornSkinIcon").field("Shop", &WornSkinIcon::Shop).field("Img", &WornSkinIcon::Img);
}

// --- the rules ---

std::optional<std::int32_t> ShopMenu::pickUnlock(const std::vector<std::int32_t>& owned, int itemCount,
                                                 Random& random) {
    // With 9 items and {0, 2, 5} owned, the candidates are {1, 3, 4, 6, 7, 8}; the draw is
    // range(0, 5), which gives positions 0 to 4, so item 8 has to wait until it is the only one
    // left.
    std::vector<std::int32_t> candidates;
    for (std::int32_t i = 0; i < itemCount; ++i)
        if (std::find(owned.begin(), owned.end(), i) == owned.end()) candidates.push_back(i);
    if (candidates.empty()) return std::nullopt;
    // [0, count - 1): the last candidate is drawn only when it is the only one.
    const int pos = random.range(0, int(candidates.size()) - 1);
    return candidates[size_t(pos)];
}

// The result holds no repeats and no index outside the items, which is what lets allOwned()
// compare sizes alone. For 9 items, a stored {0, 3, 3, 12} with 5 being worn loses the second 3
// and the 12, gains 5, and comes back as {0, 3, 5} with `repaired` set.
std::vector<std::int32_t> ShopMenu::ownedFromSave(const std::vector<std::int32_t>& stored, int itemCount,
                                                  std::int32_t selected, bool* repaired) {
    std::vector<std::int32_t> owned;
    // A negative count would turn into a huge size_t, so it is raised to 0 first.
    std::vector<bool> seen(size_t(std::max(itemCount, 0)), false);
    bool mended = false;
    for (std::int32_t v : stored) {
        if (v < 0 || v >= itemCount || seen[size_t(v)]) {
            mended = true;
            continue;
        }
        seen[size_t(v)] = true;
        owned.push_back(v);
    }
    // Item 0 is everyone's from the start; a list without it was damaged.
    if (itemCount > 0 && !seen[0]) {
        owned.insert(owned.begin(), 0);
        // Marking item 0 here also keeps the check below from adding it a second time when it is
        // the skin being worn.
        seen[0] = true;
        mended = true;
    }
    // Only an owned skin can be worn: the one being worn was owned, whatever the list lost.
    if (selected >= 0 && selected < itemCount && !seen[size_t(selected)]) {
        owned.push_back(selected);
        mended = true;
    }
    if (repaired) *repaired = mended;
    return owned;
}

// --- lifecycle ---

void ShopMenu::awake() {
    Instance = this;
    const int count = int(Items.size());
    const std::int32_t saved = PlayerPrefs::getInt(CurrentItemKey, saved::CurrentCubeMatDefault);
    const std::vector<std::int32_t> stored =
        PlayerPrefs::getIntArray(PurchasedKeys, saved::PCubesDefaultValue, saved::PCubesDefaultSize);
    bool repaired = false;
    // The worn skin is passed in as well, so a list that lost it still leaves its button unlocked
    // for the selection below.
    PurchasedIndexes = ownedFromSave(stored, count, saved, &repaired);
    if (repaired) {
        // Not written back: the list is saved whole at the next unlock, with everything kept here.
        std::string list;
        for (std::int32_t v : PurchasedIndexes) list += (list.empty() ? "" : ", ") + std::to_string(v);
        Log::warn("ShopMenu: the saved skins (\"" + std::string(PurchasedKeys) + "\") were damaged; owned now: [" +
                  list + "]");
    }
    for (int i = 0; i < count; ++i) {
        ShopBtn* item = Items[size_t(i)].get();
        // An empty slot is skipped but keeps its index, so the items after it still match the
        // saved numbers.
        if (!item) continue;
        const bool owned = std::find(PurchasedIndexes.begin(), PurchasedIndexes.end(), i) != PurchasedIndexes.end();
        item->SetLock(!owned);
        // SetLock clears the selection only when it unlocks, so locked items need this call to get
        // their unselected border.
        item->SetSelection(false);
    }
    std::int32_t index = saved;
    if (index < 0 || index >= count || !Items[size_t(index)]) {
        if (count > 0)
            Log::warn("ShopMenu: the saved skin " + std::to_string(saved) + " is not one of the " +
                      std::to_string(count) + " items; item 0 shows as selected");
        // Only the display falls back to item 0; the saved value is left as it is.
        index = 0;
    }
    CurrentSelected = count > 0 ? Items[size_t(index)] : Handle<ShopBtn>();
    if (CurrentSelected) CurrentSelected->SetSelection(true);
}

void ShopMenu::start() {
    if (GemAmount_txt) GemAmount_txt->setText(std::to_string(GemAmount));
}

void ShopMenu::onEnable() {
    // The wallet may have changed while the shop was closed.
    refreshPurchase();
    if (Anim) {
        // Rewinding first makes the opening clip start from its beginning on each opening, even if
        // the last one was cut short.
        Anim->rewind("Shop_Open");
        Anim->play("Shop_Open");
    }
}

void ShopMenu::onDestroy() {
    // Clears the handle only while it still points here, so a newer menu that has already
    // registered itself is not wiped out.
    if (Instance.get() == this) Instance = nullptr;
}

// --- actions ---

int ShopMenu::indexOf(const ShopBtn* item) const {
    // Without this check a null argument would match the first empty slot in Items and return its
    // index.
    if (!item) return -1;
    for (size_t i = 0; i < Items.size(); ++i)
        if (Items[i].get() == item) return int(i);
    return -1;
}

// Moves the highlight, the cubes' look and the saved choice over to an owned item. Null, the item
// already selected, a locked item and a button that is not in Items all leave everything
// unchanged.
void ShopMenu::SelectItem(ShopBtn* Selectedbtn) {
    if (!Selectedbtn || Selectedbtn == CurrentSelected.get()) return;
    const int index = indexOf(Selectedbtn);
    // A locked item's button takes no presses; a call from code gets the same answer.
    if (index < 0 || Selectedbtn->locked()) return;
    if (CurrentSelected) CurrentSelected->SetSelection(false);
    Selectedbtn->SetSelection(true);
    CurrentSelected = Selectedbtn;
    if (GameManager::Instance) GameManager::Instance->SetCubeTexture(Selectedbtn->MaterialPreset.get(), Selectedbtn->TrailCol);
    // Must come before the icon's refresh, which reads the worn skin back from PlayerPrefs and
    // would otherwise show the previous one.
    PlayerPrefs::setInt(CurrentItemKey, index);
    if (WornIcon) WornIcon->refresh();
}

// Uses the same floor of 0 on the price as GemPurchase, so the button's state and the payment
// agree. Without a UIManager there is no wallet to pay from and the answer is no.
bool ShopMenu::canUnlock() const {
    const UIManager* ui = UIManager::Instance.get();
    return !allOwned() && ui && ui->currentGemNum() >= std::max(GemAmount, 0);
}

void ShopMenu::GemPurchase() {
    // Checked before any gems are taken, since UnlockItem would find nothing to give in return.
    if (allOwned()) return;
    UIManager* ui = UIManager::Instance.get();
    // A price authored below zero would pay the player for unlocking.
    if (!ui || !ui->UseGem(std::max(GemAmount, 0))) {
        // The payment was refused, so the button and hint are brought back in line with the actual
        // balance.
        refreshPurchase();
        return;
    }
    UnlockItem();
}

void ShopMenu::UnlockItem() {
    const std::optional<std::int32_t> pick = pickUnlock(PurchasedIndexes, int(Items.size()), world().random());
    if (!pick) return;
    ShopBtn* item = Items[size_t(*pick)].get();
    if (item) {
        // The lock has to go before SelectItem is called below, because SelectItem turns locked
        // items away.
        item->SetLock(false);
        item->PlayUnlock();
    }
    // Ownership is recorded even when the slot is empty; SelectItem then ignores the null item,
    // and the save and refresh still see the new entry.
    PurchasedIndexes.push_back(*pick);
    SelectItem(item);
    SavePurchasedItems();
    refreshPurchase();
}

void ShopMenu::SavePurchasedItems() {
    if (!PlayerPrefs::setIntArray(PurchasedKeys, PurchasedIndexes))
        Log::error("ShopMenu: the unlocked skins could not be saved under \"" + std::string(PurchasedKeys) + "\"");
}

void ShopMenu::AddPurchase() {
    // The ad's answer may come after this menu is gone, so the callback holds a handle and checks
    // it instead of keeping a raw pointer.
    Handle<ShopMenu> self(this);
    VelmoraAdManager::ShowRewardedAd("GemCollect", [self](bool succes) {
        if (ShopMenu* s = self.get()) s->OnADFinished(succes);
    });
}

void ShopMenu::OnADFinished(bool Succes) {
    if (!Succes) return;
    UIManager* ui = UIManager::Instance.get();
    if (!ui) return;
    // The false keeps the reward out of the round total, so a win multiplier does not scale it.
    ui->AddGem(AdGems, false);
    // Paid for with an ad: saved now, not lost if the app is quit before the level ends.
    ui->saveWallet();
    refreshPurchase();
}

// Brings the unlock button and the hint in line with the wallet and the owned list; it has to run
// after either of them changes. With a price of 5000 and 3200 gems the hint reads "1800 more gems
// to unlock".
void ShopMenu::refreshPurchase() {
    const bool all = allOwned();
    const UIManager* ui = UIManager::Instance.get();
    const std::int32_t have = ui ? ui->currentGemNum() : 0;
    const std::int32_t price = std::max(GemAmount, 0);
    if (GemPurchaseBtn) GemPurchaseBtn->setInteractable(canUnlock());
    if (Hint_txt) {
        // The subtraction is done in 64 bits because a large price minus a negative balance could
        // overflow 32.
        if (all) Hint_txt->setText("Every skin is yours!");
        else if (have < price) Hint_txt->setText(std::to_string(std::int64_t(price) - have) + " more gems to unlock");
        else Hint_txt->setText("Unlock a random skin");
    }
}

// --- the item button ---

void ShopBtn::Choose() {
    if (ShopMenu::Instance) ShopMenu::Instance->SelectItem(this);
}

void ShopBtn::SetLock(bool IsLocked) {
    locked_ = IsLocked;
    if (Img) Img->sprite = IsLocked ? LockIcon : Icon;
    if (button) button->setInteractable(!IsLocked);
    if (LockMark) LockMark->setActive(IsLocked);
    // A newly opened item starts out unselected, so a caller that wants it selected must do that
    // after this call.
    if (!IsLocked) SetSelection(false);
}

void ShopBtn::PlayUnlock() {
    if (!Anim) return;
    Anim->rewind("ShopBtn_Unlock");
    Anim->play("ShopBtn_Unlock");
}

void ShopBtn::SetSelection(bool IsSelected) {
    selected_ = IsSelected;
    if (Border) Border->color = IsSelected ? SelectedCol : DeSelectedCol;
    if (SelectedMark) SelectedMark->setActive(IsSelected);
}

// --- the worn skin's picture ---

void WornSkinIcon::refresh() {
    // The shop's items are set from the scene even before the shop first opens.
    ShopMenu* shop = Shop.get();
    if (!shop || !Img) return;
    // Reads the saved choice rather than the shop's CurrentSelected, which is still empty until
    // the shop's awake has run.
    const std::int32_t worn = PlayerPrefs::getInt(ShopMenu::CurrentItemKey, saved::CurrentCubeMatDefault);
    // An index that names no item leaves the current picture in place; the negative test comes
    // first because the cast would turn -1 into a huge number.
    if (worn < 0 || size_t(worn) >= shop->Items.size()) return;
    if (ShopBtn* item = shop->Items[size_t(worn)].get())
        if (item->Icon) Img->sprite = item->Icon;
}

}  // namespace sr
