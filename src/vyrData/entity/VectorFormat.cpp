#include <vyr/Logger.h>
#include <vyrData/CpuBuffer.h>
#include <vyrData/entity/ArrayAllocator.h>
#include <vyrData/format/AbstractFormat.h>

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

void copy(void* target, const void* source, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        assign(static_cast<Header*>(target)[i], static_cast<const Header*>(source)[i]);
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
        for (std::size_t i = 0; i < count; ++i)
            assign(static_cast<Header*>(target)[i], *static_cast<const Header*>(source));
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
};

struct Registration {
    Registration() {
        detail::registerContainerKind("Vector",
                                      [](const VyrString& name) -> AbstractFormat* { return new VectorFormat(name); });
    }
} const s_registration;

} // namespace

} // namespace vyrData
