#pragma once

#include <vyr/Vector.h>
#include <vyrStream/Serializable.h>

namespace vyrStream {

/// Pointers to objects that the vector deletes when it is told to. Its destructor and its copies leave them alone.
class SerializablePtrVector : public vyr::Vector<Serializable*> {
public:
    using Vector::Vector;

    /// Deletes the objects, first to last, and clears the vector.
    void deallocate() {
        for (const Serializable* object : *this)
            delete object;
        clear();
    }
};

} // namespace vyrStream
