#pragma once

#include <vyr/Fatal.h>
#include <vyrData/format/AbstractFormat.h>
#include <vyrData/format/ByteSwap.h>

#include <algorithm>
#include <concepts>
#include <memory>
#include <type_traits>

namespace vyr {
class Barrier;
class Block;
class Condition;
class Mutex;
class Name;
} // namespace vyr

namespace vyrData {

template <typename T>
class Array;

/// Whether a T holds an address. Specialize it beside a plain type that does, before its format is made.
template <typename T>
struct HoldsAddresses : std::bool_constant<std::is_pointer_v<T> || !std::is_trivially_copyable_v<T>> {};

template <>
struct HoldsAddresses<vyr::Name> : std::true_type {};

template <typename T>
struct HoldsAddresses<Array<T>> : std::true_type {};

namespace detail {

template <typename T>
concept Lock = std::same_as<T, vyr::Mutex> || std::same_as<T, vyr::Condition> || std::same_as<T, vyr::Block> ||
    std::same_as<T, vyr::Barrier>;

} // namespace detail

/// The format whose elements are Ts.
///
/// Values in the object tree outlive the static objects of a program and of its plug-ins, so make it Immortal:
///
///     vyr::Immortal<vyrData::Format<Colour>> s_colour("Colour", "32bit", vyrData::Swap4x32Function, true);
///
/// A lock cannot be copied. Initializing one, or transforming it to its own format, gives a fresh lock of the source's
/// form; copyElements ends the process.
template <typename T>
class Format : public AbstractFormat {
public:
    Format(const vyr::VyrString& typeName, const vyr::VyrString& formatName, TransformerFunction byteSwapFunction,
           bool isDefault)
        : AbstractFormat(typeName, formatName, typeid(T).name(), sizeof(T), byteSwapFunction, &copy, isDefault) {}

    Format(const Format&) = default;
    Format& operator=(const Format&) = default;
    ~Format() override { cleanup(); }

    void initializeElement(void* target, const void* source) const override { initializeElements(target, source, 1); }
    void constructElement(void* element) const override { constructElements(element, 1); }
    void destroyElement(void* element) const override { destroyElements(element, 1); }
    void copyElement(void* target, const void* source) const override { copyElements(target, source, 1); }

    void initializeElements(void* target, const void* source, std::size_t count) const override {
        if constexpr (std::same_as<T, vyr::Block>)
            constructElements(target, count);
        else if (count > 0)
            std::uninitialized_fill_n(static_cast<T*>(target), count, *static_cast<const T*>(source));
    }

    void constructElements(void* elements, std::size_t count) const override {
        if (elements)
            std::uninitialized_value_construct_n(static_cast<T*>(elements), count);
    }

    void destroyElements(void* elements, std::size_t count) const override {
        std::destroy_n(static_cast<T*>(elements), count);
    }

    void copyElements(void* target, const void* source, std::size_t count) const override {
        if constexpr (detail::Lock<T>)
            VYR_ABORT();
        else
            copy(target, source, count);
    }

    [[nodiscard]] bool isPlain() const override { return std::is_trivially_copyable_v<T>; }
    [[nodiscard]] bool holdsAddresses() const override { return HoldsAddresses<T>::value; }

private:
    static void copy(void* target, const void* source, std::size_t count) {
        if (target == source)
            return;
        if constexpr (detail::Lock<T>)
            renew(static_cast<T*>(target), static_cast<const T*>(source), count);
        else
            std::copy_n(static_cast<const T*>(source), count, static_cast<T*>(target));
    }

    static void renew(T* locks, const T* models, std::size_t count) requires detail::Lock<T> {
        std::destroy_n(locks, count);
        if constexpr (std::same_as<T, vyr::Block>)
            std::uninitialized_value_construct_n(locks, count);
        else
            std::uninitialized_copy_n(models, count, locks);
    }
};

} // namespace vyrData
