#pragma once

#include <cstddef>
#include <cstdint>

namespace eng {

/// Identity of an engine object: a slot in the live-object table and the generation it had when the
/// object took it. A removed object's slot gets a new generation, so old handles read as empty.
struct Handle {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    bool operator==(const Handle&) const = default;
};

/// Base of everything a generation-checked handle can point at (scene objects and components).
/// Copying an object gives the copy a new identity.
class Object {
public:
    Object();
    Object(const Object&);
    Object& operator=(const Object&) { return *this; }
    virtual ~Object();

    Handle handle() const { return m_handle; }

    /// The live object behind a handle, or null when it has been removed (or the handle is empty).
    static Object* Resolve(Handle handle);
    /// Number of live engine objects in the process (for leak checks in tests).
    static std::size_t LiveCount();
    /// The most engine objects ever live at once.
    static std::size_t PeakCount();
    /// Hands back the memory of every block of the table whose objects are all gone (handles into
    /// them stay empty); returns how many blocks went. Cheap enough for every map load.
    static std::size_t ReleaseEmptyBlocks();
    /// Blocks of the handle table in memory (4,096 slots each).
    static std::size_t TableBlocks();

private:
    Handle m_handle;
};

}  // namespace eng
