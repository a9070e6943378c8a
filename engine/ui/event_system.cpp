#include "engine/ui/event_system.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/data/type_builder.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_walk.h"

namespace sr {

void canvasesInDrawOrder(World& world, std::vector<Canvas*>& out) {
    out.clear();
    for (Canvas* c : world.enabledComponentsOfType<Canvas>())
        if (!c->destroyRequested() && rootCanvasOf(c->gameObject()) == c) out.push_back(c);
    // Insertion sort: stable like stable_sort, with no buffer to allocate, and there are few.
    for (size_t i = 1; i < out.size(); ++i)
        for (size_t j = i; j > 0 && out[j]->sortingOrder < out[j - 1]->sortingOrder; --j) std::swap(out[j], out[j - 1]);
}

std::vector<Canvas*> canvasesInDrawOrder(World& world) {
    std::vector<Canvas*> out;
    canvasesInDrawOrder(world, out);
    return out;
}

std::vector<GameObject*> raycastUi(World& world, glm::vec2 screen) {
    std::vector<GameObject*> chain;
    std::vector<Canvas*> canvases;
    raycastUi(world, screen, chain, canvases);
    return chain;
}

namespace {
// Whether `a` comes after `b` in a canvas walk (depth first, a parent before its children,
// children in order); both under one root.
bool laterInWalk(const Transform* a, const Transform* b) {
    auto depth = [](const Transform* t) {
        size_t d = 0;
        for (; t->parent(); t = t->parent()) ++d;
        return d;
    };
    size_t da = depth(a), db = depth(b);
    for (; da > db; --da) {
        a = a->parent();
        if (a == b) return true;  // a lies under b
    }
    for (; db > da; --db) {
        b = b->parent();
        if (b == a) return false;  // b lies under a
    }
    if (a == b) return false;
    while (a->parent() != b->parent()) a = a->parent(), b = b->parent();
    if (!a->parent()) return false;
    for (const Transform* c : a->parent()->children()) {
        if (c == b) return true;
        if (c == a) return false;
    }
    return false;
}
}  // namespace

void raycastUi(World& world, glm::vec2 screen, std::vector<GameObject*>& chain, std::vector<Canvas*>& canvases) {
    chain.clear();
    canvasesInDrawOrder(world, canvases);
    if (canvases.empty()) return;
    // Only raycast targets can be hit, so each one's own frame is laid out, not every element of
    // every canvas: a HUD holds a target or two among dozens of labels and icons that move every
    // frame. The topmost is what a walk of the canvases in draw order would have hit last.
    GameObject* top = nullptr;
    size_t topRank = 0;
    for (Graphic* g : world.enabledComponentsOfType<Graphic>()) {
        if (!g->raycastTarget || !g->enabled() || g->destroyRequested()) continue;
        GameObject& o = g->gameObject();
        if (&o == top) continue;
        // The drawn canvas it lies under, and whether a walk from there reaches it: every object
        // below the canvas active and not being destroyed. A drawn canvas is the topmost of its
        // chain, so the first one met going up is this element's root canvas.
        size_t rank = canvases.size();
        bool reached = true;
        for (Transform* t = &o.transform(); t && rank == canvases.size(); t = t->parent()) {
            GameObject& a = t->gameObject();
            for (size_t i = 0; i < canvases.size(); ++i)
                if (&canvases[i]->gameObject() == &a) rank = i;
            if (rank == canvases.size()) reached = reached && a.activeSelf() && !a.destroyRequested();
        }
        if (rank == canvases.size() || !reached) continue;
        Canvas* root = canvases[rank];
        if (top && (rank < topRank || (rank == topRank && !laterInWalk(&o.transform(), &top->transform())))) continue;
        if (!frameBelow(o, root->gameObject(), root->rootFrame(root->screenSize())).rect.contains(screen)) continue;
        top = &o;
        topRank = rank;
    }
    if (!top) return;
    const GameObject& root = canvases[topRank]->gameObject();
    for (Transform* t = &top->transform(); t; t = t->parent()) {
        chain.push_back(&t->gameObject());
        if (&t->gameObject() == &root) break;
    }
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
    // A handler may add or remove components: collect first, on top of what an outer send
    // collected (a handler may send too), and read back by index.
    const size_t first = targets_.size();
    for (auto& c : o->components())
        if (handles(*c, kind)) targets_.emplace_back(c.get());
    for (size_t i = first; i < targets_.size(); ++i)
        if (Component* c = targets_[i].get(); c && handles(*c, kind)) dynamic_cast<PointerHandler*>(c)->onPointerEvent(e);
    targets_.resize(first);
}

void EventSystem::update() {
    Input& in = world().input();
    const glm::vec2 pos(in.pointerPosition());
    const bool down = in.pointerWentDown(), up = in.pointerWentUp(), held = in.pointerHeld();
    // Before the pointer has ever moved or pressed, its position is only a default.
    if (!pointerSeen_ && !down && !up && pos == lastPos_) return;
    if (!pointerSeen_) lastPos_ = pos;
    pointerSeen_ = true;

    // Kept between frames: a held pointer raycasts every frame.
    std::vector<GameObject*>& chain = chain_;
    raycastUi(world(), pos, chain, canvases_);
    PointerEvent base;
    base.position = pos;
    base.delta = pos - lastPos_;
    base.pressPosition = pressPos_;
    base.hit = chain.empty() ? nullptr : chain.front();

    // Enter and exit, deepest first.
    std::vector<GameObject*>& old = old_;
    old.clear();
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
