/*
 * Backs handles with slot tables: an object gives its slot back in its destructor, and whole
 * tables pass between worlds through one mutex-guarded pool.
 */
#include "engine/core/handle.h"

#include <deque>
#include <mutex>

namespace sr {

namespace {
struct TablePool {
    std::mutex mutex;
    std::deque<SlotTable> tables;  // stable addresses
    std::vector<SlotTable*> retired;
};
TablePool& pool() {
    static TablePool* p = new TablePool();  // lives to the very end, past every static handle
    return *p;
}
}  // namespace

SlotTable* SlotTable::acquireTable() {
    auto& p = pool();
    std::lock_guard lock(p.mutex);
    if (!p.retired.empty()) {
        SlotTable* t = p.retired.back();
        p.retired.pop_back();
        return t;
    }
    return &p.tables.emplace_back();
}

void SlotTable::retireTable(SlotTable* table) {
    // Only occupied slots are released: a free one is already in free_, and listing it twice would
    // later hand one index to two objects.
    for (uint32_t i = 0; i < table->slots_.size(); ++i)
        if (table->slots_[i].object) table->release(i);
    auto& p = pool();
    std::lock_guard lock(p.mutex);
    p.retired.push_back(table);
}

uint32_t SlotTable::acquire(Object* object) {
    uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = uint32_t(slots_.size());
        slots_.push_back({});
    }
    slots_[index].object = object;
    return index;
}

void SlotTable::release(uint32_t index) {
    Slot& s = slots_[index];
    s.object = nullptr;
    // A slot's first occupant has generation 1; after its release the slot stands at 2, so get()
    // with 1 returns null even when a new object is there.
    ++s.generation;  // every handle to the old occupant now reads empty
    free_.push_back(index);
}

Object::~Object() {
    if (table_) table_->release(index_);
}

}  // namespace sr
