#pragma once

#include <vyr/HashSet.h>
#include <vyr/Vector.h>

namespace vyr {

/// A set that is walked in the order in which its elements were first added.
template <typename T>
class SetVector {
public:
    using value_type = T;
    using const_iterator = typename Vector<T>::const_iterator;

    /// An element that is there already keeps its place.
    void push_back(const T& value) {
        if (contains(value))
            return;
        m_set.insert(value);
        m_elements.push_back(value);
    }

    [[nodiscard]] bool contains(const T& value) const { return m_set.contains(value); }
    [[nodiscard]] std::size_t size() const { return m_elements.size(); }
    [[nodiscard]] bool empty() const { return m_elements.empty(); }

    const T& operator[](std::size_t index) const { return m_elements[index]; }
    [[nodiscard]] const_iterator begin() const { return m_elements.begin(); }
    [[nodiscard]] const_iterator end() const { return m_elements.end(); }

private:
    Vector<T> m_elements;
    HashSet<T> m_set;
};

} // namespace vyr
