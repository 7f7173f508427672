#include "platform/core/Object.h"

#include <cassert>
#include <memory>
#include <vector>

namespace eng {
namespace {

struct Slot {
    Object* object = nullptr;
    std::uint32_t generation = 1;
    std::uint32_t nextFree = 0;  ///< while free: the next free slot (0 ends the list)
};

// The table grows by fixed blocks that never move: a table kept in one vector doubled whenever the
// number of live objects reached a new peak, so a long session's memory rose in steps of megabytes
// (and copied the table each time) for a few thousand more objects. Free slots are chained through
// the slots themselves. Slot 0 is never handed out, so a default Handle is always empty.
struct SlotTable {
    static constexpr std::uint32_t kBlockBits = 12;
    static constexpr std::uint32_t kBlockSize = 1u << kBlockBits;
    std::vector<std::unique_ptr<Slot[]>> blocks;
    std::uint32_t size = 1;  // slots handed out at least once, slot 0 included
    std::uint32_t firstFree = 0;
    std::size_t live = 0;
    std::size_t peak = 0;

    SlotTable() { blocks.push_back(std::make_unique<Slot[]>(kBlockSize)); }
    Slot& operator[](std::uint32_t index) { return blocks[index >> kBlockBits][index & (kBlockSize - 1)]; }
};

SlotTable& Table() {
    static SlotTable table;
    return table;
}

Handle Acquire(Object* object) {
    SlotTable& t = Table();
    std::uint32_t index;
    if (t.firstFree != 0) {
        index = t.firstFree;
        t.firstFree = t[index].nextFree;
    } else {
        index = t.size++;
        if ((index >> SlotTable::kBlockBits) >= t.blocks.size())
            t.blocks.push_back(std::make_unique<Slot[]>(SlotTable::kBlockSize));
    }
    Slot& slot = t[index];
    slot.object = object;
    slot.nextFree = 0;
    if (++t.live > t.peak) t.peak = t.live;
    return Handle{index, slot.generation};
}

}  // namespace

Object::Object() : m_handle(Acquire(this)) {}

Object::Object(const Object&) : m_handle(Acquire(this)) {}

Object::~Object() {
    SlotTable& t = Table();
    Slot& slot = t[m_handle.index];
    assert(slot.object == this && "engine object table corrupted");
    slot.object = nullptr;
    ++slot.generation;
    slot.nextFree = t.firstFree;
    t.firstFree = m_handle.index;
    --t.live;
}

Object* Object::Resolve(Handle handle) {
    if (handle.index == 0) return nullptr;
    SlotTable& t = Table();
    if (handle.index >= t.size) return nullptr;
    const Slot& slot = t[handle.index];
    return slot.generation == handle.generation ? slot.object : nullptr;
}

std::size_t Object::LiveCount() { return Table().live; }

std::size_t Object::PeakCount() { return Table().peak; }

}  // namespace eng
