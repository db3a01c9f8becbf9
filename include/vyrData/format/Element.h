#pragma once

#include <vyrData/format/AbstractFormat.h>

#include <memory>
#include <span>

namespace vyrData {

/// Owns one element of a format, from its construction to its destruction.
class VYR_EXPORT Element {
public:
    /// The element lies in `room` if it fits there, and on the heap otherwise. Throws for a format without elements.
    explicit Element(const AbstractFormat* format, std::span<std::byte> room = {});
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;
    ~Element();

    [[nodiscard]] void* ptr() const { return m_element; }

    /// Throws for "Auto" and "Void".
    static void checkFormat(const AbstractFormat* format);

private:
    struct Deallocate {
        void operator()(void* block) const;
    };

    const AbstractFormat* m_destroyer; ///< Null for a plain element.
    std::unique_ptr<void, Deallocate> m_heapBlock;
    void* m_element;
};

} // namespace vyrData
