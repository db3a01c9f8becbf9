#pragma once

#include <vyr/Export.h>

#include <cstddef>
#include <cstdint>

namespace vyr {

class Container;

/// Aligned raw memory from the heap: the default allocator of every container.
///
/// It has no state, so any instance may free what another handed out. An allocator of your own offers the same
/// allocateBytes, deallocateBytes and setContainer.
class VYR_EXPORT ByteAllocator {
public:
    /// When set, new and released blocks are filled with the two patterns. Set it before other threads allocate.
    static bool initMemoryFlag;
    static std::uint32_t allocatedMemoryPattern;
    static std::uint32_t deallocatedMemoryPattern;

    ByteAllocator() = default;
    explicit ByteAllocator(const char* /*name*/) {}

    /// Null for a size of 0. The alignment is a power of two. Running out of memory ends the process.
    [[nodiscard]] void* allocateBytes(std::size_t size, std::size_t alignment);

    /// `size` only says how many bytes to overwrite when filling is on. A null block is ignored.
    void deallocateBytes(void* block, std::size_t size = 0);

    [[nodiscard]] const char* getName() const { return "AllocatorNameOnlyAvaiableInDebugBuild"; }

    /// A container introduces itself once, when it is constructed. Copying a container assigns its allocator, so one
    /// that remembers its container must not let an assignment overwrite that.
    void setContainer(Container* /*container*/) {}

    void swap(ByteAllocator& /*other*/) {}
};

} // namespace vyr
