/*
 * Gives element formats their shared behaviour: a format built from names ties itself to its type,
 * and the element operations abort unless a concrete format overrides them. The default value is
 * made on first request, published through an atomic pointer without a lock, and dropped by
 * cleanup.
 */
#include <vyrData/format/AbstractFormat.h>

#include <vyr/Immortal.h>
#include <vyr/value/AbstractValue.h>

namespace vyrData {

using vyr::VyrString;

const AbstractFormat* AbstractFormat::Auto() {
    static vyr::Immortal<AbstractFormat> s_format("Auto", "default", "", 0, nullptr, nullptr, true);
    return &*s_format;
}

const AbstractFormat* AbstractFormat::Void() {
    static vyr::Immortal<AbstractFormat> s_format("Void", "default", "void", 0, nullptr, nullptr, true);
    return &*s_format;
}

// Registers last, because registerFormat reads the name set above. The type then holds a bare
// pointer to this object before a derived constructor body has run.
AbstractFormat::AbstractFormat(const VyrString& typeName, const VyrString& formatName,
                               const VyrString& implementationName, std::size_t size,
                               TransformerFunction byteSwapFunction, TransformerFunction copyFunction, bool isDefault)
    : m_type(getOrCreateType(typeName)), m_size(size), m_name(formatName), m_implementationName(implementationName),
      m_byteSwapFunction(byteSwapFunction), m_copyFunction(copyFunction) {
    m_type->registerFormat(this, isDefault);
}

// The copy is not registered: the type's tables go on pointing at the original.
AbstractFormat::AbstractFormat(const AbstractFormat& other) {
    *this = other;
}

AbstractFormat& AbstractFormat::operator=(const AbstractFormat& other) {
    m_type = other.m_type;
    m_size = other.m_size;
    m_name = other.m_name;
    m_implementationName = other.m_implementationName;
    m_byteSwapFunction = other.m_byteSwapFunction;
    return *this;
}

AbstractFormat::~AbstractFormat() {
    cleanup();
}

// The qualified call bypasses virtual dispatch, so overriding initializeElements alone still ends
// in the abort. The other single-element versions below work alike, which is why VectorFormat
// overrides both forms.
void AbstractFormat::initializeElement(void* target, const void* source) const {
    AbstractFormat::initializeElements(target, source, 1);
}

void AbstractFormat::initializeElements(void* /*target*/, const void* /*source*/, std::size_t /*count*/) const {
    VYR_ABORT("AbstractFormat::initializeElements must be overloaded!");
}

void AbstractFormat::constructElement(void* element) const {
    AbstractFormat::constructElements(element, 1);
}

void AbstractFormat::constructElements(void* /*elements*/, std::size_t /*count*/) const {
    VYR_ABORT("AbstractFormat::constructElements must be overloaded!");
}

void AbstractFormat::destroyElement(void* element) const {
    AbstractFormat::destroyElements(element, 1);
}

void AbstractFormat::destroyElements(void* /*elements*/, std::size_t /*count*/) const {
    VYR_ABORT("AbstractFormat::destroyElements must be overloaded!");
}

void AbstractFormat::copyElement(void* target, const void* source) const {
    AbstractFormat::copyElements(target, source, 1);
}

void AbstractFormat::copyElements(void* /*target*/, const void* /*source*/, std::size_t /*count*/) const {
    VYR_ABORT("AbstractFormat::copyElements must be overloaded!");
}

VyrString AbstractFormat::fullName() const {
    const VyrString typeName = m_type->getName();
    return m_name == "default" ? typeName : VyrString(typeName + ':' + m_name);
}

// Without a swap function the target is left untouched; the source is not even copied to it.
void AbstractFormat::swapByteOrder(void* target, const void* source, std::size_t count) const {
    if (m_byteSwapFunction)
        m_byteSwapFunction(target, source, count);
}

const vyr::AbstractValue* AbstractFormat::getDefaultValue() const {
    if (!m_defaultValue.load(std::memory_order_acquire))
        createDefaultValue();
    // Read again, since another thread's value may have been kept instead of the one made here.
    return m_defaultValue.load(std::memory_order_acquire);
}

// Of several threads that get here at once, the first one's value is kept.
void AbstractFormat::createDefaultValue() const {
    const vyr::ref_ptr<const vyr::AbstractValue> value = new vyr::AbstractValue("default", this);
    const vyr::AbstractValue* none = nullptr;
    // The extra reference belongs to m_defaultValue and outlives the local ref_ptr. A thread that
    // loses the exchange takes none, so its own value goes with the ref_ptr.
    if (m_defaultValue.compare_exchange_strong(none, value, std::memory_order_acq_rel))
        value->reference();
}

// The exchange leaves null behind, so a second call does nothing. VectorFormat calls this in its
// own destructor, while its overrides are still in force; in the base destructor virtual calls
// would reach the aborting versions.
void AbstractFormat::cleanup() {
    if (const vyr::AbstractValue* value = m_defaultValue.exchange(nullptr, std::memory_order_acq_rel))
        value->unreference();
}

} // namespace vyrData
