#include "engine/ui/event_system.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/data/type_builder.h"
#include "engine/ui/graphics.h"
#include "engine/ui/ui_walk.h"

namespace sr {

std::vector<Canvas*> canvasesInDrawOrder(World& world) {
    std::vector<Canvas*> out;
    for (Canvas* c : world.findObjectsOfType<Canvas>())
        if (c->isActiveAndEnabled() && rootCanvasOf(c->gameObject()) == c) out.push_back(c);
    std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return out;
}

std::vector<GameObject*> raycastUi(World& world, glm::vec2 screen) {
    GameObject* top = nullptr;
    for (Canvas* canvas : canvasesInDrawOrder(world)) {
        walkCanvas(*canvas, [&](GameObject& o, const UiFrame& f) {
            if (!f.rect.contains(screen)) return;
            for (auto& c : o.components()) {
                auto* g = dynamic_cast<Graphic*>(c.get());
                if (g && g->raycastTarget && g->enabled() && !g->destroyRequested()) {
                    top = &o;
                    break;
                }
            }
        });
    }
    std::vector<GameObject*> chain;
    if (!top) return chain;
    Canvas* root = rootCanvasOf(*top);
    for (Transform* t = &top->transform(); t; t = t->parent()) {
        chain.push_back(&t->gameObject());
        if (root && &t->gameObject() == &root->gameObject()) break;
    }
    return chain;
}

namespace {
bool handles(Component& c, PointerEventKind kind) {
    auto* h = dynamic_cast<PointerHandler*>(&c);
    return h && c.isActiveAndEnabled() && !c.destroyRequested() && (h->pointerEvents() & unsigned(kind));
}
bool contains(const std::vector<GameObject*>& v, GameObject* o) { return std::find(v.begin(), v.end(), o) != v.end(); }
}  // namespace

GameObject* EventSystem::nearestHandling(const std::vector<GameObject*>& chain, PointerEventKind kind) const {
    for (GameObject* o : chain) {
        if (!o->activeInHierarchy()) continue;
        for (auto& c : o->components())
            if (handles(*c, kind)) return o;
    }
    return nullptr;
}

void EventSystem::send(GameObject* o, PointerEventKind kind, const PointerEvent& base) {
    if (!o || !o->activeInHierarchy()) return;
    PointerEvent e = base;
    e.kind = kind;
    // A handler may add or remove components: collect first.
    std::vector<Handle<Component>> targets;
    for (auto& c : o->components())
        if (handles(*c, kind)) targets.emplace_back(c.get());
    for (auto& h : targets)
        if (Component* c = h.get(); c && handles(*c, kind)) dynamic_cast<PointerHandler*>(c)->onPointerEvent(e);
}

void EventSystem::update() {
    Input& in = world().input();
    const glm::vec2 pos(in.pointerPosition());
    const bool down = in.pointerWentDown(), up = in.pointerWentUp(), held = in.pointerHeld();
    // Before the pointer has ever moved or pressed, its position is only a default.
    if (!pointerSeen_ && !down && !up && pos == lastPos_) return;
    if (!pointerSeen_) lastPos_ = pos;
    pointerSeen_ = true;

    std::vector<GameObject*> chain = raycastUi(world(), pos);
    PointerEvent base;
    base.position = pos;
    base.delta = pos - lastPos_;
    base.pressPosition = pressPos_;
    base.hit = chain.empty() ? nullptr : chain.front();

    // Enter and exit, deepest first.
    std::vector<GameObject*> old;
    for (auto& h : hovered_)
        if (GameObject* o = h.get()) old.push_back(o);
    for (GameObject* o : old)
        if (!contains(chain, o)) send(o, PointerEventKind::Exit, base);
    for (GameObject* o : chain)
        if (!contains(old, o)) send(o, PointerEventKind::Enter, base);
    hovered_.assign(chain.begin(), chain.end());

    if (down) {
        pressPos_ = base.pressPosition = pos;
        pressChain_.assign(chain.begin(), chain.end());
        pressed_ = nearestHandling(chain, PointerEventKind::Down);
        if (!pressed_) pressed_ = nearestHandling(chain, PointerEventKind::Up);
        clickTarget_ = nearestHandling(chain, PointerEventKind::Click);
        dragTarget_ = nearestHandling(chain, PointerEventKind::Drag);
        send(pressed_.get(), PointerEventKind::Down, base);
    } else if (held && pos != lastPos_) {
        send(dragTarget_.get(), PointerEventKind::Drag, base);
    }
    if (up) {
        GameObject* pressed = pressed_.get();
        GameObject* click = clickTarget_.get();
        pressed_ = clickTarget_ = dragTarget_ = nullptr;
        pressChain_.clear();
        send(pressed, PointerEventKind::Up, base);
        if (click && nearestHandling(chain, PointerEventKind::Click) == click) send(click, PointerEventKind::Click, base);
    }
    lastPos_ = pos;
}

void EventSystem::onDisable() {
    hovered_.clear();
    pressChain_.clear();
    pressed_ = clickTarget_ = dragTarget_ = nullptr;
}

void EventSystem::reflect(TypeRegistry& r) { TypeBuilder<EventSystem>(r, "EventSystem").order(-1000); }

}  // namespace sr
