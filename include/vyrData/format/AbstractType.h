#pragma once

#include <vyr/HashTable.h>
#include <vyr/object/Object.h>

#include <typeinfo>

namespace vyrData {

class AbstractFormat;
class AbstractType;

/// A new type has no formats.
VYR_EXPORT const AbstractType* getOrCreateType(const vyr::VyrString& name);

/// A kind of datum, such as "Real" or "Vec3", with the formats in which it can lie in memory.
///
/// A type comes into being with its first format. The registry owns it until the library shuts down, so plain pointers
/// will do. Any thread may look types up.
class VYR_EXPORT AbstractType : public vyr::Object {
public:
    using FormatTable = vyr::HashTable<vyr::VyrString, const AbstractFormat*>;

    [[nodiscard]] static vyr::Model* ClassModel();

    /// A copy is not registered.
    AbstractType(const AbstractType&) = default;
    AbstractType& operator=(const AbstractType&) = default;

    /// How many types were registered before it.
    [[nodiscard]] std::uint64_t getId() const { return m_id; }

    /// Null when it has none.
    [[nodiscard]] const AbstractFormat* getDefaultFormat() const { return m_defaultFormat; }

    /// Null when it has none of that name. The default format also answers to "default".
    [[nodiscard]] const AbstractFormat* getFormat(const vyr::VyrString& name) const;

    /// The format whose elements are Ts, or null. Of several, the default one.
    template <typename T>
    [[nodiscard]] const AbstractFormat* getFormat() const {
        return findImplementation(typeid(T).name());
    }

    [[nodiscard]] const FormatTable& getFormats() const { return m_formats; }

protected:
    ~AbstractType() override = default;

private:
    friend AbstractFormat;
    friend const AbstractType* getOrCreateType(const vyr::VyrString& name);

    explicit AbstractType(const vyr::VyrString& name);

    void registerFormat(const AbstractFormat* format, bool isDefault) const;
    [[nodiscard]] const AbstractFormat* findImplementation(const char* implementationName) const;

    std::uint64_t m_id = 0;
    mutable const AbstractFormat* m_defaultFormat = nullptr;
    mutable FormatTable m_formats;
};

/// Null when there is none. A container type, such as "Vector<Real>", is made when it is first asked for; an unknown
/// kind of container throws.
[[nodiscard]] VYR_EXPORT const AbstractType* getType(const vyr::VyrString& name);

/// Null when there is none.
[[nodiscard]] VYR_EXPORT const AbstractType* getType(std::uint64_t id);

namespace detail {

/// Makes the default format of a new container type, which the registry owns from then on.
using ContainerFormatFactory = AbstractFormat* (*)(const vyr::VyrString& typeName);

/// Lets the owner of a container's element type serve the type names that begin with `kind` and "<".
VYR_EXPORT void registerContainerKind(const vyr::VyrString& kind, ContainerFormatFactory factory);

} // namespace detail
} // namespace vyrData
