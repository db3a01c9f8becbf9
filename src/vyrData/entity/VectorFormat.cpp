#include <vyr/Logger.h>
#include <vyrData/CpuBuffer.h>
#include <vyrData/entity/ArrayAllocator.h>
#include <vyrData/format/AbstractFormat.h>

#include <cstdint>
#include <memory>

namespace vyrData {

using vyr::VyrString;

namespace {

/// The element of every "Vector<...>" type, whatever it holds: the header of a vector in the rows of a vector
/// attribute. Its elements are those of the array allocator's element buffer, which says how large they are.
using Header = Vector<int, ArrayAllocator::Proxy>;

const AbstractFormat* elementFormatOf(const Header& vector) {
    const ArrayAllocator* allocator = vector.allocator().getAllocator();
    return allocator ? allocator->getElementBuffer()->getFormat() : nullptr;
}

void* dataOf(const Header& vector) {
    return const_cast<void*>(static_cast<const vyr::Container&>(vector).ptr());
}

void release(Header& vector) {
    if (void* block = dataOf(vector))
        vector.allocator().deallocateBytes(block, vector.capacity() * elementFormatOf(vector)->getSize());
    vector.shareBuffer(nullptr, 0, 0);
}

bool canCopy(const AbstractFormat* target, const AbstractFormat* source) {
    return !target || target == source || getTransformer(target, source);
}

/// A target that has an allocator keeps it, and so its elements stay in its own element buffer. Allocating may move
/// that buffer, so both vectors are read again afterwards.
void assign(Header& target, const Header& source) {
    if (&target == &source)
        return;
    const AbstractFormat* sourceFormat = elementFormatOf(source);
    if (!source.empty() && !canCopy(elementFormatOf(target), sourceFormat)) {
        VYR_ERROR() << "Can not copy a vector of " << sourceFormat->fullName() << " into one of "
                    << elementFormatOf(target)->fullName();
        return;
    }
    target.allocator() = source.allocator();
    const AbstractFormat* targetFormat = elementFormatOf(target);
    const std::size_t count = source.size();
    const bool fits = count <= target.capacity() && 4 * count >= target.capacity();
    if (!fits) {
        release(target);
        if (count > 0)
            target.shareBuffer(target.allocator().allocateBytes(count * targetFormat->getSize()), 0, count);
    }
    if (count > 0)
        transform(dataOf(target), targetFormat, dataOf(source), sourceFormat, count);
    target.shareBuffer(dataOf(target), count, target.capacity());
}

/// Where the elements of a vector's allocator lie now.
struct ElementSpan {
    const CpuBuffer* buffer = nullptr;
    std::uintptr_t first = 0;
    std::uintptr_t end = 0;

    explicit ElementSpan(const ArrayAllocator* allocator) {
        if (!allocator)
            return;
        buffer = allocator->getElementBuffer();
        first = reinterpret_cast<std::uintptr_t>(buffer->ptr());
        end = first + buffer->size() * buffer->getFormat()->getSize();
    }
};

/// Assigns the vectors one after the other. An allocation may move the element buffer, and the allocator points only
/// the vectors in the rows of its array buffer at the new memory; targets elsewhere, such as those in the new block of
/// rows that grow, are pointed there here.
template <typename Source>
void assignEach(Header* targets, std::size_t count, Source sourceOf) {
    for (std::size_t i = 0; i < count; ++i) {
        const Header& source = sourceOf(i);
        const ArrayAllocator* allocator = targets[i].allocator().getAllocator();
        const ElementSpan before(allocator ? allocator : source.allocator().getAllocator());
        assign(targets[i], source);
        const auto now = reinterpret_cast<std::uintptr_t>(before.buffer ? before.buffer->ptr() : nullptr);
        if (now == before.first)
            continue;
        for (std::size_t j = 0; j < i; ++j) {
            const auto data = reinterpret_cast<std::uintptr_t>(dataOf(targets[j]));
            if (data >= before.first && data < before.end)
                targets[j].shareBuffer(reinterpret_cast<char*>(data - before.first + now), targets[j].size(),
                                       targets[j].capacity());
        }
    }
}

void copy(void* target, const void* source, std::size_t count) {
    const auto* sources = static_cast<const Header*>(source);
    assignEach(static_cast<Header*>(target), count, [sources](std::size_t i) -> const Header& { return sources[i]; });
}

class VectorFormat : public AbstractFormat {
public:
    explicit VectorFormat(const VyrString& typeName)
        : AbstractFormat(typeName, "default", typeid(Header).name(), sizeof(Header), nullptr, &copy, true) {}
    ~VectorFormat() override { cleanup(); }

    void initializeElement(void* target, const void* source) const override { initializeElements(target, source, 1); }
    void constructElement(void* element) const override { constructElements(element, 1); }
    void destroyElement(void* element) const override { destroyElements(element, 1); }
    void copyElement(void* target, const void* source) const override { copy(target, source, 1); }

    void initializeElements(void* target, const void* source, std::size_t count) const override {
        constructElements(target, count);
        const auto* value = static_cast<const Header*>(source);
        assignEach(static_cast<Header*>(target), count, [value](std::size_t) -> const Header& { return *value; });
    }

    void constructElements(void* elements, std::size_t count) const override {
        std::uninitialized_value_construct_n(static_cast<Header*>(elements), count);
    }

    void destroyElements(void* elements, std::size_t count) const override {
        for (std::size_t i = 0; i < count; ++i) {
            Header& vector = static_cast<Header*>(elements)[i];
            release(vector);
            std::destroy_at(&vector);
        }
    }

    void copyElements(void* target, const void* source, std::size_t count) const override {
        copy(target, source, count);
    }

    /// A header owns its block in the element buffer, and nothing knows where the header lies. So moving its bytes
    /// moves the vector, and needs no allocation, which could move the element buffer halfway through.
    [[nodiscard]] bool isRelocatable() const override { return true; }
};

struct Registration {
    Registration() {
        detail::registerContainerKind("Vector",
                                      [](const VyrString& name) -> AbstractFormat* { return new VectorFormat(name); });
    }
} const s_registration;

} // namespace

} // namespace vyrData
