#pragma once
// Starts the attribution SDK and the second analytics SDK and sends the game's custom events:
// ad shows and clicks and the level milestones 5, 10, 20 and 50. Each event is a pair of tokens
// from the authored data, sent in order. Survives scene loads; a later copy takes over.

#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace sr {

class TypeRegistry;

class MonetizationToolsManager : public Component {
public:
    std::string metrixAppID;
    std::string lowerbanner_show_ad_ID;
    std::string lowerbanner_show_ad_unique_ID;
    std::string lowerbanner_click_ad_ID;
    std::string lowerbanner_click_ad_unique_ID;
    std::string cross_show_ad_ID;
    std::string cross_show_ad_unique_ID;
    std::string cross_click_ad_ID;
    std::string cross_click_ad_unique_ID;
    std::string level_5_end_ID;
    std::string level_5_end_unique_ID;
    std::string level_10_end_ID;
    std::string level_10_end_unique_ID;
    std::string level_20_end_ID;
    std::string level_20_end_unique_ID;
    std::string level_50_end_ID;
    std::string level_50_end_unique_ID;

    // With no manager each of these does nothing (the ad display and the next-level step go on),
    // and the first such call says so in the debug log.
    static void BannerAdShowEvent();
    static void BannerAdClickEvent();
    static void CrossAdShowEvent();
    static void CrossAdClickEvent();
    static void Level_5_End_Event();
    static void Level_10_End_Event();
    static void Level_20_End_Event();
    static void Level_50_End_Event();

    void awake() override;
    void start() override;
    void onDestroy() override;
    unsigned frameCallbacks() const override { return 0; }

    static void reflect(TypeRegistry& registry);

private:
    static Handle<MonetizationToolsManager> Instance;
    static bool missingLogged_;

    void InitMetrix();
    static void send(const char* operation, std::string MonetizationToolsManager::*first,
                     std::string MonetizationToolsManager::*second);
};

}  // namespace sr
