#pragma once

#include <vyrData/format/AbstractType.h>
#include <vyrData/format/Transformer.h>

#include <atomic>

namespace vyr {
class AbstractValue;
}

namespace vyrData {

/// One way for the data of a type to lie in memory: "Real" has "32bit", "64bit" and the text form "ascii".
///
/// Values and buffers hold untyped memory, and work on it through its format. Constructing a format registers it with
/// its type, and it never leaves, so it has to live as long as the process: see Format. Any thread may use it.
class VYR_EXPORT AbstractFormat {
public:
    // Two placeholders of size 0, which have no elements.
    [[nodiscard]] static const AbstractFormat* Auto();
    [[nodiscard]] static const AbstractFormat* Void();

    /// The copy function becomes its transformer to itself. Both functions may be null.
    AbstractFormat(const vyr::VyrString& typeName, const vyr::VyrString& formatName,
                   const vyr::VyrString& implementationName, std::size_t size, TransformerFunction byteSwapFunction,
                   TransformerFunction copyFunction, bool isDefault);

    /// A copy is not registered, and the default value is not copied.
    AbstractFormat(const AbstractFormat& other);
    AbstractFormat& operator=(const AbstractFormat& other);
    virtual ~AbstractFormat();

    // Each of these eight ends the process unless it is overridden.

    // Make copies of one element in raw storage.
    virtual void initializeElement(void* target, const void* source) const;
    virtual void initializeElements(void* target, const void* source, std::size_t count) const;

    // Make default elements in raw storage.
    virtual void constructElement(void* element) const;
    virtual void constructElements(void* elements, std::size_t count) const;

    virtual void destroyElement(void* element) const;
    virtual void destroyElements(void* elements, std::size_t count) const;

    // Assign to elements that exist.
    virtual void copyElement(void* target, const void* source) const;
    virtual void copyElements(void* target, const void* source, std::size_t count) const;

    /// Whether its elements are nothing but their bytes, and so may be copied, moved and dropped as such.
    [[nodiscard]] virtual bool isPlain() const { return false; }

    /// Whether its elements hold addresses, which mean nothing to another process or run: such elements are never
    /// read from stored bytes. Every format that is not plain holds some.
    [[nodiscard]] virtual bool holdsAddresses() const { return !isPlain(); }

    /// Whether an element may move to another address as its bytes, the old bytes then being dropped without being
    /// destroyed. Plain elements may; so may a vector whose elements lie elsewhere, but not a string that points into
    /// itself.
    [[nodiscard]] virtual bool isRelocatable() const { return isPlain(); }

    [[nodiscard]] const AbstractType* getType() const { return m_type; }
    [[nodiscard]] const vyr::VyrString& getName() const { return m_name; }

    /// "Real:32bit", or the type's name alone for a format that is named "default".
    [[nodiscard]] vyr::VyrString fullName() const;

    /// The run-time name of the element type.
    [[nodiscard]] const vyr::VyrString& getImplementationName() const { return m_implementationName; }

    /// Of one element, in bytes.
    [[nodiscard]] std::size_t getSize() const { return m_size; }

    /// Null for a format whose byte order cannot be changed.
    [[nodiscard]] TransformerFunction getByteSwapFunction() const { return m_byteSwapFunction; }

    /// Target and source may be the same. Does nothing without a byte-swap function.
    void swapByteOrder(void* target, const void* source, std::size_t count) const;

    /// A value named "default" that holds a default element. It is made on first use.
    [[nodiscard]] const vyr::AbstractValue* getDefaultValue() const;

protected:
    /// Releases the default value. A class whose elements are not plain calls it in its destructor, while it can still
    /// destroy them.
    void cleanup();

    void createDefaultValue() const;

private:
    friend void registerTransformer(TransformerFunction, const AbstractFormat*, const AbstractFormat*);
    friend TransformerFunction getTransformer(const AbstractFormat*, const AbstractFormat*);

    const AbstractType* m_type;
    std::size_t m_size;
    vyr::VyrString m_name;
    vyr::VyrString m_implementationName;
    TransformerFunction m_byteSwapFunction;

    /// Kept here and not in the table of transformers, which formats that are made on demand must not change.
    mutable TransformerFunction m_copyFunction = nullptr;

    mutable std::atomic<const vyr::AbstractValue*> m_defaultValue = nullptr; ///< Counted.
};

/// Takes "Real:32bit", or "Real" for the default format. Null when there is none.
[[nodiscard]] VYR_EXPORT const AbstractFormat* getFormat(const vyr::VyrString& name);

/// The format that an element declares: by "type", with an optional "format", or else by a "value" such as "Real(2)".
///
/// Where it names no format, the device's is taken, or the default one without a device. Null when the "value" begins
/// with something other than a type; every other failure is an XmlError.
[[nodiscard]] VYR_EXPORT const AbstractFormat* getFormat(vyr::TiXmlElement* element, vyr::Device* device);

} // namespace vyrData
