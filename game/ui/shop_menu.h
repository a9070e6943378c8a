#pragma once
// The skin shop: nine item buttons, each locked (the lock picture, not clickable) or owned (the
// skin's picture, clickable); one owned item is selected and marked by its border. Skins are not
// bought one by one: paying GemAmount unlocks a random locked skin and puts it on at once. A
// rewarded ad ("GemCollect") gives 1000 gems. Choosing an owned skin puts it on every cube and the
// trail and remembers it ("CurrentCubeMat"); the owned list is kept as an int array ("PCubes").

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/data/texture_asset.h"
#include "engine/render/material.h"
#include "game/levels/saved_progress.h"

namespace sr {

class Animation;
class Button;
class Image;
class Random;
class Text;
class TypeRegistry;
class ShopBtn;
class WornSkinIcon;

class ShopMenu : public Component {
public:
    static Handle<ShopMenu> Instance;
    static constexpr std::int32_t AdGems = 1000;  // what a watched "GemCollect" ad pays

    // --- authored ---
    std::int32_t GemAmount = 5000;      // the price of one random unlock
    std::vector<Handle<ShopBtn>> Items;  // the index is the skin's identity in saved progress
    Handle<Text> GemAmount_txt;
    // Looks beyond the items: the unlock control (off while nothing is left to unlock or the
    // wallet is short), a line saying why, and the clip player of the opening ("Shop_Open").
    Handle<Button> GemPurchaseBtn;
    Handle<Text> Hint_txt;
    Handle<Animation> Anim;
    Handle<WornSkinIcon> WornIcon;  // the way into the shop, showing the skin being worn

    // --- run time ---
    std::vector<std::int32_t> PurchasedIndexes;  // owned items, in the order they were acquired
    Handle<ShopBtn> CurrentSelected;
    static constexpr std::string_view CurrentItemKey = saved::CurrentCubeMat;

    void SelectItem(ShopBtn* Selectedbtn);
    void GemPurchase();
    void AddPurchase();

    bool allOwned() const { return PurchasedIndexes.size() >= Items.size(); }
    // Whether the unlock control takes a press now: something is locked and the live wallet
    // holds the price.
    bool canUnlock() const;
    int indexOf(const ShopBtn* item) const;

    // The item a paid unlock opens, of `itemCount` items with `owned` owned: a uniform draw over
    // the locked ones in increasing order but the last (the highest locked item is always the last
    // one opened); nothing when every item is owned.
    static std::optional<std::int32_t> pickUnlock(const std::vector<std::int32_t>& owned, int itemCount,
                                                  Random& random);
    // The owned list of a saved "PCubes" read: entries that name no item and repeats are dropped,
    // item 0 (free from the start) and the skin being worn (`selected`, when it names an item)
    // always count as owned. `repaired` tells whether anything had to be mended.
    static std::vector<std::int32_t> ownedFromSave(const std::vector<std::int32_t>& stored, int itemCount,
                                                   std::int32_t selected, bool* repaired = nullptr);

    void awake() override;
    void start() override;
    void onEnable() override;
    void onDestroy() override;
    unsigned frameCallbacks() const override { return 0; }
    static void reflect(TypeRegistry& registry);

private:
    static constexpr std::string_view PurchasedKeys = saved::PCubes;
    void UnlockItem();
    void OnADFinished(bool Succes);
    void SavePurchasedItems();
    void refreshPurchase();
};

class ShopBtn : public Component {
public:
    // --- authored ---
    Handle<Image> Img;     // shows Icon or LockIcon
    Handle<Image> Border;  // its colour marks the selection
    Handle<Button> button;
    TextureAssetPtr Icon;
    TextureAssetPtr LockIcon;
    MaterialPtr MaterialPreset;
    Color TrailCol;
    Color SelectedCol;
    Color DeSelectedCol;
    Handle<GameObject> LockMark;      // the lock drawn over a locked item
    Handle<GameObject> SelectedMark;  // the tick on the selected item
    Handle<Animation> Anim;           // "ShopBtn_Unlock" when a purchase opens it

    void Choose();
    void SetLock(bool IsLocked);
    void SetSelection(bool IsSelected);
    void PlayUnlock();
    bool locked() const { return locked_; }
    bool selected() const { return selected_; }

    unsigned frameCallbacks() const override { return 0; }
    static void reflect(TypeRegistry& registry);

private:
    bool locked_ = false;
    bool selected_ = false;
};

// A picture of the skin being worn (on the start screen's way into the shop): the saved choice's
// item picture, shown from the start and again after every choice in the shop.
class WornSkinIcon : public Component {
public:
    Handle<ShopMenu> Shop;
    Handle<Image> Img;

    void refresh();
    void start() override { refresh(); }
    unsigned frameCallbacks() const override { return 0; }
    static void reflect(TypeRegistry& registry);
};

}  // namespace sr
