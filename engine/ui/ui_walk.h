#pragma once
// Walks every live canvas in draw order: canvases by sorting order (then creation order), and in
// each, objects depth first, a parent before its children and children in order. Later elements
// draw on top, so hit testing takes the last hit.

#include <vector>

#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"

namespace sr {

class World;

std::vector<Canvas*> canvasesInDrawOrder(World& world);
// The same into `out`, reusing its storage.
void canvasesInDrawOrder(World& world, std::vector<Canvas*>& out);

// Calls visit(GameObject&, const UiFrame&) for every active object under the canvas, the canvas
// object included.
template <class F>
void walkCanvas(Canvas& canvas, F&& visit) {
    struct Rec {
        static void go(GameObject& o, const UiFrame& f, F& visit) {
            visit(o, f);
            for (Transform* ch : o.transform().children()) {
                GameObject& c = ch->gameObject();
                if (!c.activeSelf() || c.destroyRequested()) continue;
                go(c, childFrame(f, c), visit);
            }
        }
    };
    GameObject& root = canvas.gameObject();
    Rec::go(root, canvas.rootFrame(canvas.screenSize()), visit);
}

}  // namespace sr
