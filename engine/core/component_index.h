#pragma once
// Components by type, so the per-frame walks (behaviour updates, animation, effects, rendering,
// UI) visit only the components they want instead of every component of every object, and test a
// component's type without a cast. A type's lists are made the first time they are asked for (one
// walk of the world) and kept from then on: each component added is checked once against every
// listed type, and from then on its enabling, disabling and freeing move it in and out of the
// lists it belongs to.
//
// Each type has two lists: every live component of the type (creation order), and the enabled
// ones (onEnable ran and onDisable has not since: enabled, on an active object). The enabled
// lists keep walks valid while game code inside them switches things on and off: a component
// switched off leaves a hole that walks skip, one switched on is appended and waits for the next
// walk; the world closes the holes and restores the order between the phases of a frame.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <type_traits>
#include <vector>

namespace sr {

class Component;

// Hears one type's enabled list change as it happens (ComponentIndex::watch): for a system that
// keeps its own compact record of the enabled components of a type, so that its frame need not
// visit each of them. Called inside enabling and disabling, before onEnable and after
// onDisable: it must not change the world.
class EnabledWatcher {
public:
    virtual void switchedOn(Component& c) = 0;
    virtual void switchedOff(Component& c) = 0;
    // The world is going: its components go without switchedOff, and the watch with them.
    virtual void listsGone() = 0;

protected:
    ~EnabledWatcher() = default;
};

// An ordered list of components that tolerates changes during a walk (see above).
class EnabledList {
public:
    using Before = bool (*)(const Component*, const Component*);
    explicit EnabledList(Before before = nullptr) : before_(before) {}

    const std::vector<Component*>& items() const { return items_; }
    void add(Component* c);
    // False when c was not in the list.
    bool remove(const Component* c);
    // Drops every component for which `gone` holds.
    template <class F>
    void removeIf(F&& gone) {
        std::erase_if(items_, [&](Component* c) { return c && gone(c); });
    }
    bool untidy() const { return holes_ > 0 || unsorted_; }
    void reserve(size_t n) { items_.reserve(n); }
    // Closes holes and restores the order; only where no walk of this list is under way.
    void tidy();
    void assign(std::vector<Component*> items) {
        items_ = std::move(items);
        holes_ = 0;
        unsorted_ = false;
    }

private:
    Before before_;
    std::vector<Component*> items_;
    size_t holes_ = 0;
    bool unsorted_ = false;
};

class ComponentIndex {
public:
    // The slot of type T (process-wide, the same in every world).
    template <class T>
    static size_t slotOf() {
        static const size_t slot = nextSlot();
        return slot;
    }
    bool has(size_t slot) const {
        // Asked on every per-frame look-up by type: the first 64 slots answer from a bit.
        if (slot < 64) return (madeLow_ >> slot) & 1u;
        return slot < lists_.size() && lists_[slot].matches;
    }
    // The lists of slot; has(slot) must hold.
    const std::vector<Component*>& all(size_t slot) const { return lists_[slot].all; }
    const std::vector<Component*>& enabled(size_t slot) const { return lists_[slot].enabled.items(); }
    // Whether c is of the type of slot; has(slot) must hold.
    bool isA(size_t slot, const Component* c) const;
    // Starts the lists of slot with what `matches` accepts from `all` (every live component, in
    // creation order).
    void make(size_t slot, bool (*matches)(const Component*), const std::vector<Component*>& all);

    void added(Component* c);
    void removed(const Component* c);
    void enabled(Component* c);
    void disabled(const Component* c);
    // Drops every component for which `gone` holds, from every list.
    template <class F>
    void removeIf(F&& gone) {
        for (List& l : lists_)
            if (l.matches) {
                std::erase_if(l.all, gone);
                if (!l.watchers.empty())
                    for (Component* c : l.enabled.items())
                        if (c && gone(c))
                            for (EnabledWatcher* w : l.watchers) w->switchedOff(*c);
                l.enabled.removeIf(gone);
            }
    }
    // Closes the holes of every enabled list (between walks).
    void tidy();
    // Watching a slot's enabled list (has(slot) must hold): the watcher hears switchedOn at once
    // for each component already in it.
    void watch(size_t slot, EnabledWatcher* w);
    void unwatch(size_t slot, EnabledWatcher* w);
    // The world is going: every watcher hears listsGone, and the watches end.
    void gone();

private:
    static size_t nextSlot();
    static bool createdBefore(const Component* a, const Component* b);
    struct List {
        bool (*matches)(const Component*) = nullptr;
        std::vector<Component*> all;
        EnabledList enabled;
        std::vector<EnabledWatcher*> watchers;
    };
    bool inList(size_t slot, const Component* c) const;
    // A deque: listing a new type during a walk of another type's list keeps that list in place.
    std::deque<List> lists_;
    uint64_t madeLow_ = 0;  // the slots below 64 that have lists
    bool untidy_ = false;
};

// The components of one type in a list, as T*. Holes (components switched off during the walk)
// are skipped; components added during the walk wait for the next one; nothing is freed before
// the end of the frame, so the walk stays valid while game code runs inside it.
template <class T>
class ComponentList {
public:
    explicit ComponentList(const std::vector<Component*>* items) : items_(items) {}
    // Slots, holes included.
    size_t size() const { return items_ ? items_->size() : 0; }
    bool empty() const { return begin() == end(); }
    // May be null (a hole).
    Component* component(size_t i) const { return (*items_)[i]; }
    T* operator[](size_t i) const { return cast((*items_)[i]); }

    class iterator {
    public:
        iterator(const ComponentList* list, size_t i, size_t end) : list_(list), i_(i), end_(end) { skip(); }
        T* operator*() const { return (*list_)[i_]; }
        iterator& operator++() {
            ++i_;
            skip();
            return *this;
        }
        bool operator!=(const iterator& o) const { return i_ != o.i_; }
        bool operator==(const iterator& o) const { return i_ == o.i_; }

    private:
        void skip() {
            while (i_ < end_ && !list_->component(i_)) ++i_;
        }
        const ComponentList* list_;
        size_t i_, end_;
    };
    // The end is fixed when the walk begins.
    iterator begin() const { return {this, 0, size()}; }
    iterator end() const { return {this, size(), size()}; }

private:
    static T* cast(Component* c) {
        if constexpr (std::is_base_of_v<Component, T>) return static_cast<T*>(c);
        else return c ? dynamic_cast<T*>(c) : nullptr;  // an interface beside Component
    }
    const std::vector<Component*>* items_;
};

}  // namespace sr
