#pragma once
// Generation-checked references. Every GameObject and Component owns a slot in its world's slot
// table; a Handle remembers (slot, generation) and reads as empty once the object is destroyed, even
// if the slot has been reused since.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace sr {

class World;
class Object;

struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
};

// Slot tables are never freed: a world gives its table back when it dies and every slot's
// generation moves on, so handles that outlive their world (a static instance, a test's leftover)
// read as empty instead of pointing into freed memory. A later world may reuse the table.
class SlotTable {
public:
    static SlotTable* acquireTable();
    static void retireTable(SlotTable* table);

    uint32_t acquire(Object* object);
    void release(uint32_t index);
    Object* get(uint32_t index, uint32_t generation) const {
        if (index >= slots_.size()) return nullptr;
        const Slot& s = slots_[index];
        return s.generation == generation ? s.object : nullptr;
    }
    uint32_t generation(uint32_t index) const { return slots_[index].generation; }
    size_t liveCount() const { return slots_.size() - free_.size(); }

private:
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
};

// Base of everything a handle can point to.
class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    SlotTable* slotTable() const { return table_; }
    uint32_t slotIndex() const { return index_; }
    uint32_t slotGeneration() const { return generation_; }
    // True from the destroy request until the object is gone at the end of the frame.
    bool destroyRequested() const { return destroyRequested_; }

protected:
    friend class World;
    friend class GameObject;
    void attachSlot(SlotTable* table) {
        table_ = table;
        index_ = table->acquire(this);
        generation_ = table->generation(index_);
    }
    SlotTable* table_ = nullptr;
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
    bool destroyRequested_ = false;
};

template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* object) { reset(object); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Handle(const Handle<U>& other) {
        reset(other.get());
    }

    void reset(T* object = nullptr) {
        if (object && object->slotTable()) {
            table_ = object->slotTable();
            index_ = object->slotIndex();
            generation_ = object->slotGeneration();
            ptr_ = object;
        } else {
            table_ = nullptr;
            ptr_ = nullptr;
        }
    }
    T* get() const {
        if (!table_) return nullptr;
        return table_->get(index_, generation_) ? ptr_ : nullptr;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Handle& o) const { return get() == o.get(); }
    bool operator==(const T* o) const { return get() == o; }

private:
    SlotTable* table_ = nullptr;
    T* ptr_ = nullptr;
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

}  // namespace sr
