#include "platform/core/Object.h"

#include <algorithm>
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
// (and copied the table each time) for a few thousand more objects. Each block chains its free slots
// through the slots themselves, and a new object takes a slot in the lowest block that has one, so
// live objects gather in the low blocks and the high ones empty out. Slot 0 is never handed out, so a
// default Handle is always empty.
//
// A block whose objects are all gone can be handed back (`ReleaseEmptyBlocks`, after a map load,
// when the old map's objects have just gone): its memory is freed and only the generation its slots
// must start from is kept, so that handles into it stay empty when it is taken again.
struct SlotTable {
    static constexpr std::uint32_t kBlockBits = 12;
    static constexpr std::uint32_t kBlockSize = 1u << kBlockBits;
    struct Block {
        std::unique_ptr<Slot[]> slots;  // null while handed back
        std::uint32_t live = 0;
        std::uint32_t firstFree = 0;       // a free slot of this block (0 when none)
        std::uint32_t nextGeneration = 1;  // for every slot when a handed-back block is taken again
    };
    std::vector<Block> blocks;
    std::uint32_t lowestFree = 0;  // no block below this one has a free slot
    std::size_t live = 0;
    std::size_t peak = 0;

    SlotTable() {
        blocks.emplace_back();
        Fill(0);
    }
    Slot& operator[](std::uint32_t index) { return blocks[index >> kBlockBits].slots[index & (kBlockSize - 1)]; }

    // Gives a new or handed-back block its slots, all free, chained lowest first.
    void Fill(std::uint32_t b) {
        Block& block = blocks[b];
        block.slots = std::make_unique<Slot[]>(kBlockSize);
        block.firstFree = 0;
        const std::uint32_t base = b << kBlockBits;
        for (std::uint32_t i = kBlockSize; i-- > 0;) {
            if (base + i == 0) continue;  // slot 0 stays unused
            Slot& slot = block.slots[i];
            slot.generation = block.nextGeneration;
            slot.nextFree = block.firstFree;
            block.firstFree = base + i;
        }
    }
};

SlotTable& Table() {
    static SlotTable table;
    return table;
}

Handle Acquire(Object* object) {
    SlotTable& t = Table();
    while (t.lowestFree < t.blocks.size() && t.blocks[t.lowestFree].slots && t.blocks[t.lowestFree].firstFree == 0)
        ++t.lowestFree;
    if (t.lowestFree == t.blocks.size()) t.blocks.emplace_back();
    SlotTable::Block& block = t.blocks[t.lowestFree];
    if (!block.slots) t.Fill(t.lowestFree);
    const std::uint32_t index = block.firstFree;
    Slot& slot = t[index];
    block.firstFree = slot.nextFree;
    slot.object = object;
    slot.nextFree = 0;
    ++block.live;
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
    const std::uint32_t b = m_handle.index >> SlotTable::kBlockBits;
    SlotTable::Block& block = t.blocks[b];
    slot.nextFree = block.firstFree;
    block.firstFree = m_handle.index;
    --block.live;
    t.lowestFree = std::min(t.lowestFree, b);
    --t.live;
}

Object* Object::Resolve(Handle handle) {
    if (handle.index == 0) return nullptr;
    SlotTable& t = Table();
    const std::uint32_t b = handle.index >> SlotTable::kBlockBits;
    if (b >= t.blocks.size() || !t.blocks[b].slots) return nullptr;
    const Slot& slot = t[handle.index];
    return slot.generation == handle.generation ? slot.object : nullptr;
}

std::size_t Object::LiveCount() { return Table().live; }

std::size_t Object::PeakCount() { return Table().peak; }

std::size_t Object::ReleaseEmptyBlocks() {
    SlotTable& t = Table();
    std::size_t released = 0;
    for (std::uint32_t b = 1; b < t.blocks.size(); ++b) {  // block 0 holds the unused slot 0
        SlotTable::Block& block = t.blocks[b];
        if (!block.slots || block.live != 0) continue;
        std::uint32_t newest = block.nextGeneration;
        for (std::uint32_t i = 0; i < SlotTable::kBlockSize; ++i) newest = std::max(newest, block.slots[i].generation);
        block.nextGeneration = newest + 1;
        block.slots.reset();
        block.firstFree = 0;
        ++released;
    }
    return released;
}

std::size_t Object::TableBlocks() {
    std::size_t n = 0;
    for (const auto& block : Table().blocks) n += block.slots ? 1 : 0;
    return n;
}

}  // namespace eng
