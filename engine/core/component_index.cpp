#include "engine/core/component_index.h"

#include <algorithm>
#include <atomic>

#include "engine/core/component.h"

namespace sr {

size_t ComponentIndex::nextSlot() {
    static std::atomic<size_t> next{0};
    return next.fetch_add(1);
}

const std::vector<Component*>& ComponentIndex::make(size_t slot, bool (*matches)(const Component*),
                                                    const std::vector<Component*>& all) {
    if (slot >= lists_.size()) lists_.resize(slot + 1);
    List& l = lists_[slot];
    l.matches = matches;
    l.items.clear();
    for (Component* c : all)
        if (matches(c)) l.items.push_back(c);
    return l.items;
}

void ComponentIndex::added(Component* c) {
    for (List& l : lists_)
        if (l.matches && l.matches(c)) l.items.push_back(c);
}

void ComponentIndex::removed(const Component* c) {
    for (List& l : lists_) {
        if (!l.matches) continue;
        // Usually among the newest: search from the back.
        auto it = std::find(l.items.rbegin(), l.items.rend(), c);
        if (it != l.items.rend()) l.items.erase(std::next(it).base());
    }
}

}  // namespace sr
