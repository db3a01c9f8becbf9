#pragma once

namespace vyr {
class AbstractValue;
}

namespace vyrData {

/// Designates a value's element, and goes on doing so when a change of binding moves that element.
///
/// Each value holds one. It owns nothing: the element is the value's own or its source's.
class Variable {
public:
    /// Null while the value has no element.
    [[nodiscard]] void* ptr() const { return m_element; }

private:
    friend vyr::AbstractValue;

    void* m_element = nullptr;
};

} // namespace vyrData
