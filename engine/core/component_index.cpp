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
    if (!items_.empty() && (!items_.back() || (before_ && before_(c, items_.back())))) unsorted_ = true;
    items_.push_back(c);
}

void EnabledList::remove(const Component* c) {
    // Usually among the newest: search from the back.
    auto it = std::find(items_.rbegin(), items_.rend(), c);
    if (it == items_.rend()) return;
    *it = nullptr;
    ++holes_;
}

void EnabledList::tidy() {
    if (holes_ > 0) std::erase(items_, nullptr);
    if (unsorted_ && before_) std::sort(items_.begin(), items_.end(), before_);
    holes_ = 0;
    unsorted_ = false;
}

size_t ComponentIndex::nextSlot() {
    static std::atomic<size_t> next{0};
    return next.fetch_add(1);
}

bool ComponentIndex::inList(size_t slot, const Component* c) const {
    if (slot < 64) return (c->typeSlots_ >> slot) & 1u;
    return lists_[slot].matches(c);
}

bool ComponentIndex::isA(size_t slot, const Component* c) const { return inList(slot, c); }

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
    l.enabled.reserve(l.all.capacity() + kEnabledSlack);
}

void ComponentIndex::added(Component* c) {
    for (size_t slot = 0; slot < lists_.size(); ++slot) {
        List& l = lists_[slot];
        if (!l.matches || !l.matches(c)) continue;
        if (slot < 64) c->typeSlots_ |= uint64_t(1) << slot;
        l.all.push_back(c);
        l.enabled.reserve(l.all.capacity() + kEnabledSlack);
        if (c->enableCalled_) l.enabled.add(c), untidy_ = true;
    }
}

void ComponentIndex::removed(const Component* c) {
    for (size_t slot = 0; slot < lists_.size(); ++slot) {
        List& l = lists_[slot];
        if (!l.matches || !inList(slot, c)) continue;
        auto it = std::find(l.all.rbegin(), l.all.rend(), c);
        if (it != l.all.rend()) l.all.erase(std::next(it).base());
        l.enabled.remove(c);
        untidy_ = true;
    }
}

void ComponentIndex::enabled(Component* c) {
    for (size_t slot = 0; slot < lists_.size(); ++slot)
        if (lists_[slot].matches && inList(slot, c)) {
            lists_[slot].enabled.add(c);
            untidy_ = true;
        }
}

void ComponentIndex::disabled(const Component* c) {
    for (size_t slot = 0; slot < lists_.size(); ++slot)
        if (lists_[slot].matches && inList(slot, c)) {
            lists_[slot].enabled.remove(c);
            untidy_ = true;
        }
}

void ComponentIndex::tidy() {
    if (!untidy_) return;
    for (List& l : lists_)
        if (l.matches && l.enabled.untidy()) l.enabled.tidy();
    untidy_ = false;
}

bool ComponentIndex::createdBefore(const Component* a, const Component* b) { return a->creationSeq_ < b->creationSeq_; }

}  // namespace sr
