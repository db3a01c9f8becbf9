#pragma once

#include <vyrData/format/Format.h>
#include <vyrData/format/TypeOf.h>

#include <cstdint>
#include <iosfwd>

namespace vyrData {

class EntityModel;
class EntityStorage;

/// Names one instance of a storage by its id, which stays the same for the instance's life, and remembers the row
/// where it was last seen. Rows move when other instances are destroyed, so ask calculateIndex() for the present one.
///
/// It is a plain value that owns nothing: columns of the type "EntityPtr" hold it as it is. The column "instance" of a
/// storage holds each row's own pointer.
class VYR_EXPORT EntityPtr {
public:
    static constexpr std::uint32_t INVALID = ~std::uint32_t(0);

    /// No storage, and every bit set in the id and the index.
    EntityPtr() = default;
    EntityPtr(EntityStorage* storage, std::size_t id) { set(storage, id); }

    void set(EntityStorage* storage, std::size_t id);

    /// Takes the row from the storage's table; keeps the index without a storage.
    void setId(std::size_t id);

    /// Keeps the id and the index.
    void setStorage(EntityStorage* storage) { m_storage = storage; }

    [[nodiscard]] EntityStorage* getStorage() const { return m_storage; }
    [[nodiscard]] std::uint64_t getId() const { return m_id; }

    /// The row as it was last computed, which may be out of date.
    [[nodiscard]] std::uint64_t getIndex() const { return m_index; }

    /// The storage's entity; null without a storage.
    [[nodiscard]] EntityModel* getType() const;

    /// The present row, which it also remembers. Without a storage, the row it remembers; INVALID for an id beyond the
    /// storage's.
    std::size_t calculateIndex() const;

    [[nodiscard]] bool isValid() const { return m_storage != nullptr; }
    explicit operator bool() const { return isValid(); }
    bool operator!() const { return !isValid(); }

    /// The same storage and id, whatever rows they remember.
    bool operator==(const EntityPtr& other) const { return m_storage == other.m_storage && m_id == other.m_id; }

    // Each of these is an Error for a null pointer.

    /// Destroys the instance, and forgets the storage but not the id.
    void destroy();

    /// Copies the instance's values into a new instance of the target, or into the instance of that id there.
    EntityPtr copy(EntityStorage* target) const;
    EntityPtr copy(EntityStorage* target, std::size_t targetId) const;

    /// Moves the instance into the target, and names it there from then on; a refused move leaves it as it was.
    void transfer(EntityStorage* target);

    /// Writes the instance's values, one attribute a line.
    void print(std::ostream& stream) const;
    void print() const;

    /// The transformer to "ascii": the storage's address and the id, as in "0x6020c0:3".
    static void TransformToAscii(void* target, const void* source, std::size_t count);

private:
    [[nodiscard]] bool refuseNull(const char* operation) const;

    EntityStorage* m_storage = nullptr;
    std::uint32_t m_id = INVALID;
    mutable std::uint32_t m_index = INVALID;
};

static_assert(sizeof(EntityPtr) == 16);

/// Writes "(" the storage's address ", " the id ")".
VYR_EXPORT std::ostream& operator<<(std::ostream& stream, const EntityPtr& pointer);

/// The rows [begin, end) of one storage, as a bulk creation hands them out.
class VYR_EXPORT EntityRange {
public:
    /// Every bit set in both ends, and no storage.
    EntityRange() = default;
    EntityRange(EntityStorage* storage, std::size_t begin, std::size_t end)
        : m_begin(begin), m_end(end), m_storage(storage) {}

    [[nodiscard]] std::size_t getBegin() const { return m_begin; }
    [[nodiscard]] std::size_t getEnd() const { return m_end; }
    [[nodiscard]] std::size_t size() const { return m_end - m_begin; }
    [[nodiscard]] EntityStorage* getStorage() const { return m_storage; }

    /// The instance in row begin + i. Neither checks i.
    EntityPtr operator[](std::size_t i) const { return at(i); }
    [[nodiscard]] EntityPtr at(std::size_t i) const;

private:
    std::uint64_t m_begin = ~std::uint64_t(0);
    std::uint64_t m_end = ~std::uint64_t(0);
    EntityStorage* m_storage = nullptr;
};

template <>
inline constexpr const char* TYPE_NAME<EntityPtr> = "EntityPtr";

/// The storage's address means nothing to another process.
template <>
struct HoldsAddresses<EntityPtr> : std::true_type {};

} // namespace vyrData
