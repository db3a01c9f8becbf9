#include <vyr/value/AbstractValue.h>

#include <vyr/Initializer.h>
#include <vyr/Logger.h>
#include <vyr/object/Model.h>
#include <vyr/object/RebindScope.h>
#include <vyr/observer_ptr.h>
#include <vyr/value/FunctionValue.h>

#include "vyr/object/KeepAlive.h"

#include <algorithm>
#include <array>

namespace vyr {

using vyrData::AbstractFormat;

namespace {

/// An element up to this size is converted on the stack.
constexpr std::size_t SCRATCH_SIZE = 4096;

/// Updates go down a chain of bindings by recursion, so it must fit on the stack.
constexpr std::size_t MAX_CHAIN_LENGTH = 10000;

/// The count of a member that others still hold as it dies: so far below zero that their releases delete nothing.
constexpr int ABANDONED_COUNT = -2748;

const InitializerRegistrator s_model(&AbstractValue::ClassModel);

bool isConvertible(const AbstractFormat* target, const AbstractFormat* source) {
    return !target || !source || target == source || vyrData::getTransformer(target, source);
}

VyrString nameOf(const AbstractFormat* format) {
    return format ? format->fullName() : "no format";
}

void reportInconvertible(const Object& value, const AbstractFormat* target, const AbstractFormat* source) {
    VYR_ERROR() << value.getPath() << ": Can not convert '" << nameOf(source) << "' to '" << nameOf(target) << "'";
}

} // namespace

class AbstractValue::TargetWatcher : public observer_ptr<Object> {
public:
    explicit TargetWatcher(AbstractValue& value) : m_value(value) {}

    void objectDeleted(void* object) override {
        if (m_value.getOwnTarget() == get())
            *static_cast<Object**>(m_value.ptr()) = nullptr;
        observer_ptr::objectDeleted(object);
    }

private:
    AbstractValue& m_value;
};

AbstractValue* valueOf(Object* object) {
    const auto* holder = dynamic_cast<const ValueHolder*>(object);
    return holder ? holder->getValue() : dynamic_cast<AbstractValue*>(object);
}

Model* AbstractValue::ClassModel() {
    static Model* const s_classModel = createBuiltinModel("Value", Object::ClassModel());
    return s_classModel;
}

AbstractValue::AbstractValue(const Name& name, const AbstractFormat* format, const VyrString& expression)
    : Object(name, ClassModel()), m_format(format) {
    updateStorage();
    setExpression(expression);
}

AbstractValue::AbstractValue(const Name& name, const vyrData::AbstractType* type, const VyrString& expression)
    : AbstractValue(name, type ? type->getDefaultFormat() : nullptr, expression) {}

AbstractValue::~AbstractValue() {
    leaveSource();
}

bool AbstractValue::isTypeCompatible(const AbstractValue* other) const {
    return isConvertible(m_format, other->m_format);
}

AbstractValue* AbstractValue::getRootBinding() {
    AbstractValue* value = this;
    while (value->m_source)
        value = value->m_source;
    return value;
}

void AbstractValue::convertTo(void* target, const AbstractFormat* targetFormat) const {
    if (const auto convert = isValid() ? vyrData::getTransformer(targetFormat, m_format) : nullptr)
        convert(target, ptr(), 1);
    else
        reportInconvertible(*this, targetFormat, isValid() ? m_format : nullptr);
}

void AbstractValue::set(const AbstractValue* other) {
    if (!other || !other->isValid()) {
        VYR_ERROR() << getPath() << ": Can not be set from a value that holds nothing";
        return;
    }
    if (setFormat(other->m_format))
        setConverted(other->ptr(), other->m_format);
}

void AbstractValue::setDefaultValue() {
    if (requireFormat())
        set(m_format->getDefaultValue()->ptr());
}

// Through a temporary, so that a conversion that throws leaves the value and its binding alone.
void AbstractValue::setConverted(const void* element, const AbstractFormat* format) {
    if (format == m_format)
        return set(element);
    if (!accepts(format))
        return;

    std::array<std::byte, SCRATCH_SIZE> room;
    const vyrData::Element converted(m_format, room);
    vyrData::transform(converted.ptr(), m_format, element, format, 1);
    set(converted.ptr());
}

void AbstractValue::set(const void* element) {
    if (!requireFormat())
        return;

    // The element may be the source's own.
    const ref_ptr<AbstractValue> source = m_source;
    unbind(true);

    // The transformer comes first, since it also serves elements that cannot be assigned, such as locks.
    if (element != ptr()) {
        if (const auto copy = vyrData::getTransformer(m_format, m_format))
            copy(ptr(), element, 1);
        else
            m_format->copyElement(ptr(), element);
    }
    propagateUpdate();
}

void AbstractValue::bind(AbstractValue* source) {
    if (source == m_source)
        return;
    if (!source)
        return unbind(true);
    if (!mayBindTo(source))
        return;

    const ref_ptr<AbstractValue> previous = leaveSource();
    m_source = source;
    source->m_dependents.push_back(this);
    ++source->m_dependentsRevision;

    // A function's arguments are found from where the value that follows it stands.
    if (auto* function = dynamic_cast<FunctionValue*>(source))
        function->setContext(this);
    updateStorage();
    refreshFromSource();
}

void AbstractValue::bind(const Path& path) {
    m_bindPath = path;
    if (getEnableRebind())
        rebind();
}

bool AbstractValue::bind(Object* object) {
    if (AbstractValue* value = valueOf(object)) {
        bind(value);
        return true;
    }

    const AbstractFormat* address = vyrData::getFormat<Object*>();
    if (m_format == vyrData::getFormat<void*>())
        set(&object);
    else if (setFormat(address))
        setConverted(&object, address);
    return true;
}

void AbstractValue::rebind() {
    if (Object* object = getEnableRebind() ? getAutoScopedResource(m_bindPath) : nullptr)
        bind(object);
    if (auto* function = dynamic_cast<FunctionValue*>(m_source.get()); function && getEnableRebind())
        function->rebind();
}

void AbstractValue::unbind(bool clearPath) {
    if (clearPath)
        m_bindPath = Path();
    if (const ref_ptr<AbstractValue> previous = leaveSource())
        updateStorage();
}

void AbstractValue::forceRemove() {
    // Whoever owns this value is half destroyed, and in no state to be rebound.
    if (auto* parent = dynamic_cast<Component*>(getContext())) {
        const RebindScope noRebind(false);
        parent->removeObject(this);
    }
    while (!m_dependents.empty())
        m_dependents.back()->unbind(false);

    unreference_nodelete();
    if (getReferenceCount() > 0)
        setReferenceCount(ABANDONED_COUNT);
}

bool AbstractValue::requireFormat() const {
    if (!m_format)
        VYR_ERROR() << getPath() << ": Can not be set, since it has no format";
    return m_format != nullptr;
}

bool AbstractValue::mayBindTo(const AbstractValue* source) const {
    std::size_t length = 0;
    for (const AbstractValue* link = source; link; link = link->m_source, ++length) {
        if (link == this) {
            VYR_ERROR() << getPath() << ": Binding to " << source->getPath() << " would close a cycle";
            return false;
        }
    }
    if (length + longestChainBelow() > MAX_CHAIN_LENGTH) {
        VYR_ERROR() << getPath() << ": Binding to " << source->getPath() << " would make a chain of more than "
                    << MAX_CHAIN_LENGTH << " values";
        return false;
    }
    return accepts(source->m_format);
}

/// This value included.
std::size_t AbstractValue::longestChainBelow() const {
    std::size_t longest = 0;
    for (const AbstractValue* dependent : m_dependents)
        longest = std::max(longest, dependent->longestChainBelow());
    return longest + 1;
}

bool AbstractValue::accepts(const AbstractFormat* format) const {
    // A value without a format hands the new one on to those that are bound to it.
    if (!m_format)
        return std::all_of(m_dependents.begin(), m_dependents.end(),
                           [format](const AbstractValue* dependent) { return dependent->accepts(format); });
    if (isConvertible(m_format, format))
        return true;
    reportInconvertible(*this, m_format, format);
    return false;
}

bool AbstractValue::setFormat(const AbstractFormat* format) {
    if (m_format || !format)
        return true;
    vyrData::Element::checkFormat(format);
    if (!accepts(format))
        return false;
    m_format = format;
    updateStorage();
    return true;
}

/// The source must outlive the call to updateStorage() that follows, since its element may still be pointed to.
ref_ptr<AbstractValue> AbstractValue::leaveSource() {
    if (m_source) {
        auto& siblings = m_source->m_dependents;
        siblings.erase(std::find(siblings.begin(), siblings.end(), this));
        ++m_source->m_dependentsRevision;
    }
    return std::move(m_source);
}

/// Settles whose element this value uses, after a change of its source or format, and then does so for its dependents.
void AbstractValue::updateStorage() {
    if (m_source && !m_format)
        m_format = m_source->m_format;

    if (m_source && (m_source->m_format == m_format || !m_source->m_format)) {
        m_ownElement.reset();
        m_variable = m_source->m_variable;
    } else {
        if (m_format && !m_ownElement)
            m_ownElement.emplace(m_format);
        m_variable.m_element = m_ownElement ? m_ownElement->ptr() : nullptr;
    }

    for (AbstractValue* dependent : m_dependents)
        dependent->updateStorage();
}

void AbstractValue::elementChanged() {
    watch(getOwnTarget());
}

Object* AbstractValue::getOwnTarget() const {
    static const AbstractFormat* const s_addressFormat = vyrData::getFormat<Object*>();
    return m_ownElement && m_format == s_addressFormat ? *static_cast<Object* const*>(ptr()) : nullptr;
}

void AbstractValue::watch(Object* target) {
    if (target && !m_watcher)
        m_watcher = std::make_unique<TargetWatcher>(*this);
    if (m_watcher && m_watcher->get() != target)
        m_watcher->reset(target);
}

void AbstractValue::refreshFromSource() {
    if (m_ownElement && m_source->isValid())
        vyrData::transform(ptr(), m_format, m_source->ptr(), m_source->m_format, 1);
    propagateUpdate();
}

// A listener may bind, unbind or release any value. If that changes the dependents, the pass over them starts again.
void AbstractValue::propagateUpdate() {
    const auto alive = keepAlive(this);
    elementChanged();
    m_updateEvent.trigger(this);

    for (std::size_t next = 0; next < m_dependents.size();) {
        const std::uint32_t revision = m_dependentsRevision;
        m_dependents[next]->refreshFromSource();
        next = revision == m_dependentsRevision ? next + 1 : 0;
    }
}

} // namespace vyr
