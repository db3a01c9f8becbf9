#pragma once

#include <utility>

namespace vyr {

/// Gives a variable a value, and puts the old one back when it ends.
template <typename T>
class ScopedAssignment {
public:
    ScopedAssignment(T& variable, T value) : m_variable(variable), m_previous(std::exchange(variable, value)) {}
    ScopedAssignment(const ScopedAssignment&) = delete;
    ScopedAssignment& operator=(const ScopedAssignment&) = delete;
    ~ScopedAssignment() { m_variable = m_previous; }

private:
    T& m_variable;
    T m_previous;
};

} // namespace vyr
