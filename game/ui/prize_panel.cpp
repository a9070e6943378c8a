/*
 * Runs the prize boxes and the panel that rations their openings. A click on a Prize asks the
 * panel's SelectBox() for an opening, then the box's clip or a direct call leads to Open(), which
 * works out six start points and has OpenPrize() draw the prize and send off the gem icons. Gems
 * are credited through the UIManager as icons report back. BoxLeft is the shared budget: it is
 * refilled when the panel is enabled and after a rewarded ad.
 */
#include "game/ui/prize_panel.h"

#include "engine/anim/animation.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/data/type_builder.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "game/ads/velmora_ad_manager.h"
#include "game/ui/ui_manager.h"

namespace sr {

Handle<PrizePanel> PrizePanel::Instance;

void PrizePanel::reflect(TypeRegistry& r) {
    TypeBuilder<PrizePanel>(r, "PrizePanel")
        .field("GemPref", &PrizePanel::GemPref)
        .field("GemCollectPoint", &PrizePanel::GemCollectPoint)
        .field("Continue_txt", &PrizePanel::Continue_txt)
        .field("Anim", &PrizePanel::Anim)
        .field("Boxes", &PrizePanel::Boxes)
        .field("AdBtn", &PrizePanel::AdBtn)
        .field("FinishBtn", &PrizePanel::FinishBtn)
        .op("WatchAD", &PrizePanel::WatchAD)
        .op("ShowFinishBtn", &PrizePanel::ShowFinishBtn)
        .op("Close", &PrizePanel::Close);
}

void Prize::reflect(TypeRegistry& r) {
    TypeBuilder<Prize>(r, "Prize")
        .field("LocalPos", &Prize::LocalPos)
        .field("GemAmount_txt", &Prize::GemAmount_txt)
        .op("Click", &Prize::Click)
        .op("Open", &Prize::Open);
}

namespace {
// A point on the screen in the HUD root's units, from the centre of the screen (whole-pixel
// halves, as the flying icons take it).
glm::vec3 hudPoint(GameObject& any, glm::vec2 screen) {
    // Integer halves drop the odd pixel: a width of 1081 gives 540. On a 1080x1920 screen with 2
    // pixels per unit, the point (810, 960) becomes (270, 0) and then (135, 0). Without a canvas
    // or a positive scale the result stays in pixels.
    Input& in = any.world().input();
    glm::vec3 p(screen.x - float(in.screenWidth() / 2), screen.y - float(in.screenHeight() / 2), 0.0f);
    if (Canvas* canvas = rootCanvasOf(any)) {
        const float ppu = canvas->pixelsPerUnit(canvas->screenSize());
        if (ppu > 0.0f) p = glm::vec3(p.x / ppu, p.y / ppu, 0.0f);
    }
    return p;
}
}  // namespace

void PrizePanel::awake() { Instance = this; }

void PrizePanel::onDestroy() {
    if (Instance.get() == this) Instance = nullptr;
}

// Refills the openings on each showing but leaves addNum alone, so ad refills are counted over the
// component's whole life.
void PrizePanel::onEnable() {
    BoxLeft = 3;
    if (FinishBtn) FinishBtn->setActive(false);
}

// Spends one opening, or returns false when none is left. The call that brings BoxLeft from 1 to 0
// also schedules the finish control, under the same name reflect() registers for it.
bool PrizePanel::SelectBox() {
    if (BoxLeft <= 0) return false;
    BoxLeft -= 1;
    if (BoxLeft == 0) world().invoke(*this, "ShowFinishBtn", 2.5f);
    return true;
}

int PrizePanel::OpenPrize(const std::vector<glm::vec3>& Pos) {
    const int prize = 25 * world().random().range(1, 5);
    // Integer division: a prize of 50 gives shares of 8. The divisor matches the six points that
    // Prize::Open() passes.
    const int share = prize / 6;
    // Stays at the HUD centre when there is no collect point or it has no screen rectangle.
    glm::vec3 end(0.0f);
    if (GemCollectPoint)
        if (auto rect = GemCollectPoint->screenRect()) end = hudPoint(gameObject(), rect->center());
    UIManager* ui = UIManager::Instance.get();
    if (!GemPref || !ui) {
        // Nothing to fly or nowhere to land: credit the shares where they stand.
        if (ui) for (size_t i = 0; i < Pos.size(); ++i) ui->AddGem(share, true);
        return prize;
    }
    // The icons land later, when the UIManager may be gone, so the callback holds a handle and
    // checks it instead of keeping the raw pointer.
    Handle<UIManager> hud(ui);
    for (const glm::vec3& from : Pos)
        Gem_UI::Create(GemPref, ui->transform(), from, end, share, [hud](int amount, bool toRound) {
            if (UIManager* u = hud.get()) u->AddGem(amount, toRound);
        });
    return prize;
}

void PrizePanel::WatchAD() {
    // The ad can finish after this panel is destroyed; the handle then yields null and the result
    // is dropped.
    Handle<PrizePanel> self(this);
    VelmoraAdManager::ShowRewardedAd("PrizePanel", [self](bool succes) {
        if (PrizePanel* p = self.get()) p->OnADFinished(succes);
    });
}

void PrizePanel::OnADFinished(bool Succes) {
    if (Succes) ResetPanel();
}

void PrizePanel::ResetPanel() {
    BoxLeft = 3;
    addNum += 1;
    if (Anim) {
        Anim->rewind("PrizePanel_Idle");
        Anim->play("PrizePanel_Idle");
    }
    for (auto& b : Boxes)
        if (b) b->ResetBox();
    // The first refill makes addNum 1 and keeps the ad button; the second makes it 2, hides the
    // button and relabels the text.
    if (addNum >= 2) {
        if (Continue_txt) Continue_txt->setText("Continue");
        if (AdBtn) AdBtn->setActive(false);
    }
}

void PrizePanel::ShowFinishBtn() {
    if (FinishBtn) FinishBtn->setActive(true);
    if (Anim) {
        Anim->rewind("FinishBtn_pop");
        Anim->play("FinishBtn_pop");
    }
}

void PrizePanel::Close() {
    if (UIManager::Instance) UIManager::Instance->OpenPrizePanel(false);
}

void Prize::awake() { Anim = gameObject().getComponent<Animation>(); }

void Prize::onEnable() { IsSelected = false; }

// Checks IsSelected before SelectBox(), so clicking an opened box again costs no opening. The flag
// is set only once an opening was granted, which leaves a refused box clickable after a refill.
void Prize::Click() {
    if (IsSelected) return;
    if (!PrizePanel::Instance || !PrizePanel::Instance->SelectBox()) return;
    IsSelected = true;
    if (Anim) {
        Anim->rewind("Prize_Open");
        Anim->play("Prize_Open");
    } else {
        // With no animation there is no clip event to call Open(), so it is called directly.
        Open();
    }
}

// Adds the offsets to the box's centre in HUD units: a box at (100, 50) with offset (-20, 10, 0)
// starts an icon at (80, 60, 0). Six points are passed even when fewer offsets are authored; the
// unfilled ones stay at the HUD centre.
void Prize::Open() {
    std::vector<glm::vec3> pos(6, glm::vec3(0.0f));
    glm::vec3 at(0.0f);
    if (auto* rt = gameObject().getComponent<RectTransform>())
        if (auto rect = rt->screenRect()) at = hudPoint(gameObject(), rect->center());
    // More than six offsets would be authored by mistake; the seventh on are not used.
    for (size_t i = 0; i < LocalPos.size() && i < pos.size(); ++i)
        pos[i] = glm::vec3(at.x + LocalPos[i].x, at.y + LocalPos[i].y, LocalPos[i].z);
    if (!PrizePanel::Instance) return;
    const int prize = PrizePanel::Instance->OpenPrize(pos);
    if (GemAmount_txt) GemAmount_txt->setText(std::to_string(prize));
}

void Prize::ResetBox() {
    if (Anim) {
        Anim->rewind("Prize_Idle");
        Anim->play("Prize_Idle");
    }
    IsSelected = false;
    if (GemAmount_txt) GemAmount_txt->setText("");
}

}  // namespace sr
