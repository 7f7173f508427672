#include "platform/core/Object.h"

#include <cassert>
#include <vector>

namespace eng {
namespace {

struct Slot {
    Object* object = nullptr;
    std::uint32_t generation = 1;
};

// Slot 0 is never handed out, so a default Handle is always empty.
struct SlotTable {
    std::vector<Slot> slots{Slot{}};
    std::vector<std::uint32_t> freeList;
    std::size_t live = 0;
};

SlotTable& Table() {
    static SlotTable table;
    return table;
}

Handle Acquire(Object* object) {
    SlotTable& t = Table();
    std::uint32_t index;
    if (!t.freeList.empty()) {
        index = t.freeList.back();
        t.freeList.pop_back();
    } else {
        index = static_cast<std::uint32_t>(t.slots.size());
        t.slots.push_back(Slot{});
    }
    t.slots[index].object = object;
    ++t.live;
    return Handle{index, t.slots[index].generation};
}

}  // namespace

Object::Object() : m_handle(Acquire(this)) {}

Object::Object(const Object&) : m_handle(Acquire(this)) {}

Object::~Object() {
    SlotTable& t = Table();
    Slot& slot = t.slots[m_handle.index];
    assert(slot.object == this && "engine object table corrupted");
    slot.object = nullptr;
    ++slot.generation;
    t.freeList.push_back(m_handle.index);
    --t.live;
}

Object* Object::Resolve(Handle handle) {
    if (handle.index == 0) return nullptr;
    SlotTable& t = Table();
    if (handle.index >= t.slots.size()) return nullptr;
    const Slot& slot = t.slots[handle.index];
    return slot.generation == handle.generation ? slot.object : nullptr;
}

std::size_t Object::LiveCount() { return Table().live; }

}  // namespace eng
