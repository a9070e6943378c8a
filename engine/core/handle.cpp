#include "engine/core/handle.h"

namespace sr {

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
    ++s.generation;  // every handle to the old occupant now reads empty
    free_.push_back(index);
}

Object::~Object() {
    if (table_) table_->release(index_);
}

}  // namespace sr
