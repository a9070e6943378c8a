#pragma once
// Components by type, so the per-frame walks (animation, effects, rendering, UI) visit only the
// components of the type they want instead of every component of every object. A type's list is
// made the first time it is asked for (one walk of the world) and kept from then on: each
// component added is checked once against every listed type, each one freed leaves its lists.
// Lists hold every live component of the type in creation order, active or not; the walks check
// the component's own flags, which costs one test per component of that type.

#include <cstddef>
#include <type_traits>
#include <vector>

namespace sr {

class Component;

class ComponentIndex {
public:
    // The slot of type T (process-wide, the same in every world).
    template <class T>
    static size_t slotOf() {
        static const size_t slot = nextSlot();
        return slot;
    }
    // The list of slot, or null when it was never made.
    const std::vector<Component*>* find(size_t slot) const {
        return slot < lists_.size() && lists_[slot].matches ? &lists_[slot].items : nullptr;
    }
    // Starts the list of slot with what `matches` accepts from `all` (every live component, in
    // creation order).
    const std::vector<Component*>& make(size_t slot, bool (*matches)(const Component*),
                                        const std::vector<Component*>& all);

    void added(Component* c);
    void removed(const Component* c);
    // Drops every component for which `gone` holds, from every list.
    template <class F>
    void removeIf(F&& gone) {
        for (List& l : lists_)
            if (l.matches) std::erase_if(l.items, gone);
    }

private:
    static size_t nextSlot();
    struct List {
        bool (*matches)(const Component*) = nullptr;
        std::vector<Component*> items;
    };
    std::vector<List> lists_;
};

// The components of one type in a list, as T*. Components added while the list is walked are
// appended and wait for the next walk; nothing is freed before the end of the frame, so the walk
// stays valid while game code runs inside it.
template <class T>
class ComponentList {
public:
    explicit ComponentList(const std::vector<Component*>* items) : items_(items) {}
    size_t size() const { return items_ ? items_->size() : 0; }
    bool empty() const { return size() == 0; }
    Component* component(size_t i) const { return (*items_)[i]; }
    T* operator[](size_t i) const {
        if constexpr (std::is_base_of_v<Component, T>) return static_cast<T*>((*items_)[i]);
        else return dynamic_cast<T*>((*items_)[i]);  // an interface beside Component
    }

    class iterator {
    public:
        iterator(const ComponentList* list, size_t i) : list_(list), i_(i) {}
        T* operator*() const { return (*list_)[i_]; }
        iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator!=(const iterator& o) const { return i_ != o.i_; }
        bool operator==(const iterator& o) const { return i_ == o.i_; }

    private:
        const ComponentList* list_;
        size_t i_;
    };
    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, size()}; }

private:
    const std::vector<Component*>* items_;
};

}  // namespace sr
