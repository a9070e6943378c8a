#pragma once
// Routes the pointer to UI elements. Put one EventSystem in a scene; it runs early in the frame's
// update (execution order -1000), reads sr::Input, hit-tests the raycast-target graphics of every
// canvas (topmost first) and sends pointer events:
//   enter/exit  when the element under the pointer changes (to every object entered or left
//               along the hit object's parent chain),
//   down        to the nearest object in that chain that handles it, which also gets
//   up          when the pointer is released, wherever it is, and
//   click       to the nearest click handler under the press, if the release is over it too;
//   drag        each frame the held pointer moves, to the nearest drag handler under the press.

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/ui/pointer.h"

namespace sr {

class TypeRegistry;
class World;
class Canvas;

// The object chain under a screen point: the topmost raycast-target graphic's object, then its
// ancestors up to its canvas. Empty when nothing is hit.
std::vector<GameObject*> raycastUi(World& world, glm::vec2 screen);
// The same into `chain`, with `canvases` as scratch; both keep their storage.
void raycastUi(World& world, glm::vec2 screen, std::vector<GameObject*>& chain, std::vector<Canvas*>& canvases);

class EventSystem : public Component {
public:
    void update() override;
    void onDisable() override;
    unsigned frameCallbacks() const override { return kUpdate; }
    // What is under the pointer now (for tests and tools).
    GameObject* hovered() const { return hovered_.empty() ? nullptr : hovered_.front().get(); }
    // Whether the pointer is over any raycast-target UI element (so game code can ignore touches
    // that land on buttons).
    bool pointerOverUi() const { return !hovered_.empty(); }

    static void reflect(TypeRegistry& r);

private:
    void send(GameObject* o, PointerEventKind kind, const PointerEvent& base);
    GameObject* nearestHandling(const std::vector<GameObject*>& chain, PointerEventKind kind) const;

    std::vector<Handle<GameObject>> hovered_;
    std::vector<GameObject*> chain_, old_;
    std::vector<Canvas*> canvases_;
    std::vector<Handle<Component>> targets_;
    std::vector<Handle<GameObject>> pressChain_;
    Handle<GameObject> pressed_, clickTarget_, dragTarget_;
    glm::vec2 lastPos_{0.0f}, pressPos_{0.0f};
    bool pointerSeen_ = false;
};

}  // namespace sr
