#pragma once

#include <vyr/Export.h>

#include <atomic>
#include <utility>

namespace vyr {

class Referenced;

/// Is told when an object that it was added to dies. See observer_ptr.
class VYR_EXPORT Observer {
public:
    virtual ~Observer() = default;

    /// Only the Referenced part of the object is left by now.
    virtual void objectDeleted(void* /*object*/) {}
};

/// Takes over the deletion of objects whose count has reached zero, for instance to put it off until flush().
class VYR_EXPORT DeleteHandler {
public:
    virtual ~DeleteHandler() = default;
    virtual void flush() {}
    virtual void requestDelete(const Referenced* object) { doDelete(object); }

    void doDelete(const Referenced* object);
};

/// The base of every shared object: it counts its references and is deleted when the last one goes. See ref_ptr.
///
/// Any thread may take and drop references. Observers and the delete handler are not locked.
class VYR_EXPORT Referenced {
public:
    Referenced() = default;

    /// A copy is another object: it shares neither the count nor the observers.
    Referenced(const Referenced& /*other*/) {}
    Referenced& operator=(const Referenced& /*other*/) { return *this; }

    void reference(void* /*holder*/ = nullptr) const { m_referenceCount.fetch_add(1, std::memory_order_seq_cst); }

    void unreference(void* /*holder*/ = nullptr) const {
        if (m_referenceCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
            dispose();
    }

    /// Drops a reference but keeps the object, so that it can be handed on as a plain pointer.
    void unreference_nodelete() const { m_referenceCount.fetch_sub(1, std::memory_order_seq_cst); }

    [[nodiscard]] int getReferenceCount() const { return m_referenceCount.load(std::memory_order_seq_cst); }
    void setReferenceCount(int count) const { m_referenceCount.store(count, std::memory_order_seq_cst); }

    /// An observer is listed once, however often it is added. The object does not own it.
    void addObserver(Observer* observer) const;
    void removeObserver(Observer* observer) const;

    /// The library owns the handler, and deletes it when it is replaced. Null deletes objects directly again.
    static void setDeleteHandler(DeleteHandler* handler);
    [[nodiscard]] static DeleteHandler* getDeleteHandler();

protected:
    /// Reports an Error, without throwing, if references are left.
    virtual ~Referenced();

    void deleteUsingDeleteHandler() const;

private:
    friend DeleteHandler;
    struct Observers;

    void dispose() const;

    mutable std::atomic<int> m_referenceCount = 0;
    mutable Observers* m_observers = nullptr; ///< Owned, and made for the first observer.
};

/// Gives a plain object a counted lifetime.
template <typename T>
class RefWrapper : public Referenced {
public:
    RefWrapper() = default;
    explicit RefWrapper(T object) : m_object(std::move(object)) {}

    [[nodiscard]] T& get() { return m_object; }
    [[nodiscard]] const T& get() const { return m_object; }

protected:
    ~RefWrapper() override = default;

private:
    T m_object{};
};

} // namespace vyr
