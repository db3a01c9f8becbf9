#pragma once

#include <vyr/value/AbstractValue.h>

#include <concepts>

namespace vyr {

/// A value whose element is a T.
///
///     const ref_ptr<Value<double>> step = new Value<double>("step", 0.01, "@clock.timeStep");
///     scene->addObject(step);
///     advance(step->get());
template <typename T>
class Value : public AbstractValue {
public:
    explicit Value(const Name& name, const T& initial = T(), const VyrString& bindPath = "")
        : AbstractValue(name, vyrData::getFormat<T>()) {
        set(initial);
        bind(Path(bindPath));
    }

    using AbstractValue::get;

    /// The default while it is bound to a source that has no format yet.
    [[nodiscard]] const T& get() const {
        return *static_cast<const T*>(isValid() ? ptr() : getFormat()->getDefaultValue()->ptr());
    }

    /// A template, so that neither 0 is taken for a pointer nor a pointer for a bool.
    template <std::convertible_to<T> U = T>
    void set(const U& element) requires(!std::convertible_to<U, const AbstractValue*>) {
        const T& converted = element;
        AbstractValue::set(static_cast<const void*>(std::addressof(converted)));
    }

    void set(const AbstractValue* other) { AbstractValue::set(other); }

protected:
    ~Value() override = default;
};

/// A Value to be a data member of another object, which may add it to itself as a child.
///
/// It holds a reference on itself, so that nobody else deletes it. When it dies it leaves its context, and the values
/// that are bound to it are unbound. Any other holder must have let go by then.
template <typename T>
class Val : public Value<T> {
public:
    explicit Val(const Name& name, const T& initial = T(), const VyrString& bindPath = "")
        : Value<T>(name, initial, bindPath) {
        this->reference();
    }

    ~Val() override { this->forceRemove(); }
};

} // namespace vyr
