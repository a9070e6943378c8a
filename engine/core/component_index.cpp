/*
 * Keeps, for each component type slot, a list of all its components and a list of the enabled
 * ones, and tells watchers as components switch on and off. Changes are cheap and leave disorder
 * behind: removals leave null holes and late additions may be out of creation order. tidy() later
 * closes the holes and sorts, so code that reads an enabled list before then must skip nulls.
 */
#include "engine/core/component_index.h"

#include <algorithm>
#include <atomic>

#include "engine/core/component.h"

namespace sr {

namespace {
// An enabled list has room for every component of its type, and for some switched off and on
// again before the list is tidied: pooled objects switching on during play grow no list.
constexpr size_t kEnabledSlack = 16;
}  // namespace

void EnabledList::add(Component* c) {
    // With a null at the back there is nothing to compare with, so the list is assumed unsorted.
    // Otherwise, adding creation number 5 after 9 marks it, while 9 after 5 does not.
    if (!items_.empty() && (!items_.back() || (before_ && before_(c, items_.back())))) unsorted_ = true;
    items_.push_back(c);
}

bool EnabledList::remove(const Component* c) {
    // Usually among the newest: search from the back.
    auto it = std::find(items_.rbegin(), items_.rend(), c);
    if (it == items_.rend()) return false;
    *it = nullptr;
    // The entry is nulled rather than erased, so the other items keep their positions until
    // tidy().
    ++holes_;
    return true;
}

void EnabledList::tidy() {
    // Nulls must go before the sort, since createdBefore() reads through both pointers.
    if (holes_ > 0) std::erase(items_, nullptr);
    if (unsorted_ && before_) std::sort(items_.begin(), items_.end(), before_);
    holes_ = 0;
    unsorted_ = false;
}

// The counter is shared by all indexes, so one index may have gaps: slots whose matches is still
// null, which the loops below skip.
size_t ComponentIndex::nextSlot() {
    static std::atomic<size_t> next{0};
    return next.fetch_add(1);
}

bool ComponentIndex::inList(size_t slot, const Component* c) const {
    // The first 64 slots are answered from a bit mask on the component; later ones run the type
    // test each time.
    if (slot < 64) return (c->typeSlots_ >> slot) & 1u;
    return lists_[slot].matches(c);
}

bool ComponentIndex::isA(size_t slot, const Component* c) const { return inList(slot, c); }

// Builds a slot's lists from the components that already exist; added() keeps them current from
// then on.
void ComponentIndex::make(size_t slot, bool (*matches)(const Component*), const std::vector<Component*>& all) {
    if (slot >= lists_.size()) lists_.resize(slot + 1);
    List& l = lists_[slot];
    l.matches = matches;
    if (slot < 64) madeLow_ |= uint64_t(1) << slot;
    l.all.clear();
    std::vector<Component*> on;
    for (Component* c : all)
        if (matches(c)) {
            if (slot < 64) c->typeSlots_ |= uint64_t(1) << slot;
            l.all.push_back(c);
            if (c->enableCalled_) on.push_back(c);
        }
    l.enabled = EnabledList(createdBefore);
    l.enabled.assign(std::move(on));
    // Room follows the capacity of the full list, not its size: a capacity of 100 reserves 116
    // entries, holes included.
    l.enabled.reserve(l.all.capacity() + kEnabledSlack);
}

void ComponentIndex::added(Component* c) {
    for (size_t slot = 0; slot < lists_.size(); ++slot) {
        List& l = lists_[slot];
        if (!l.matches || !l.matches(c)) continue;
        if (slot < 64) c->typeSlots_ |= uint64_t(1) << slot;
        l.all.push_back(c);
        l.enabled.reserve(l.all.capacity() + kEnabledSlack);
        if (c->enableCalled_) {
            l.enabled.add(c);
            untidy_ = true;
            for (EnabledWatcher* w : l.watchers) w->switchedOn(*c);
        }
    }
}

void ComponentIndex::removed(const Component* c) {
    for (size_t slot = 0; slot < lists_.size(); ++slot) {
        List& l = lists_[slot];
        if (!l.matches || !inList(slot, c)) continue;
        auto it = std::find(l.all.rbegin(), l.all.rend(), c);
        // A reverse iterator's base() is one past its element, so for an element at index 2
        // it.base() is index 3 and std::next(it).base() is index 2.
        if (it != l.all.rend()) l.all.erase(std::next(it).base());
        // Watchers hear of it only if the component was still in the enabled list, so one already
        // disabled is not reported twice.
        if (l.enabled.remove(c))
            for (EnabledWatcher* w : l.watchers) w->switchedOff(*const_cast<Component*>(c));
        untidy_ = true;
    }
}

void ComponentIndex::enabled(Component* c) {
    for (size_t slot = 0; slot < lists_.size(); ++slot)
        if (lists_[slot].matches && inList(slot, c)) {
            lists_[slot].enabled.add(c);
            untidy_ = true;
            for (EnabledWatcher* w : lists_[slot].watchers) w->switchedOn(*c);
        }
}

void ComponentIndex::disabled(const Component* c) {
    for (size_t slot = 0; slot < lists_.size(); ++slot)
        if (lists_[slot].matches && inList(slot, c)) {
            if (lists_[slot].enabled.remove(c))
                for (EnabledWatcher* w : lists_[slot].watchers) w->switchedOff(*const_cast<Component*>(c));
            untidy_ = true;
        }
}

void ComponentIndex::tidy() {
    if (!untidy_) return;
    for (List& l : lists_)
        if (l.matches && l.enabled.untidy()) l.enabled.tidy();
    untidy_ = false;
}

// The slot must have been made first. A new watcher is told at once about the components already
// on; registering it again does nothing.
void ComponentIndex::watch(size_t slot, EnabledWatcher* w) {
    List& l = lists_[slot];
    if (std::find(l.watchers.begin(), l.watchers.end(), w) != l.watchers.end()) return;
    l.watchers.push_back(w);
    for (Component* c : l.enabled.items())
        if (c) w->switchedOn(*c);
}

void ComponentIndex::unwatch(size_t slot, EnabledWatcher* w) {
    if (slot < lists_.size()) std::erase(lists_[slot].watchers, w);
}

// Each watcher is collected once, even if it watches several slots, and the lists are emptied
// before the calls, so listsGone() may call unwatch() without disturbing a loop here.
void ComponentIndex::gone() {
    std::vector<EnabledWatcher*> all;
    for (List& l : lists_) {
        for (EnabledWatcher* w : l.watchers)
            if (std::find(all.begin(), all.end(), w) == all.end()) all.push_back(w);
        l.watchers.clear();
    }
    for (EnabledWatcher* w : all) w->listsGone();
}

bool ComponentIndex::createdBefore(const Component* a, const Component* b) { return a->creationSeq_ < b->creationSeq_; }

}  // namespace sr
