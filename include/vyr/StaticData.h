#pragma once

#include <vyr/BatchAllocator.h>
#include <vyr/Singleton.h>
#include <vyr/Vector.h>

#include <memory>

namespace vyr {

/// The owner of one object that lives in the StaticDataAllocator.
class VYR_EXPORT AbstractStaticData {
public:
    constexpr virtual ~AbstractStaticData() = default;

    /// Destroys the object and unregisters from the allocator.
    virtual void release() = 0;
};

/// The storage behind every StaticData. Its shutdown destroys their objects, oldest first. It does not lock.
class VYR_EXPORT StaticDataAllocator : public Singleton {
public:
    static StaticDataAllocator* instance();

    /// Registers the owner and returns room for a T, which the caller constructs.
    template <typename T>
    [[nodiscard]] void* allocate(AbstractStaticData* owner) {
        m_owners.push_back(owner);
        return m_batch.allocate(sizeof(T), alignof(T));
    }

    void unregister(AbstractStaticData* owner);

    void shutdown() override;
    [[nodiscard]] std::string getClassName() const override;

protected:
    StaticDataAllocator();
    StaticDataAllocator(const StaticDataAllocator&) = default;
    StaticDataAllocator& operator=(const StaticDataAllocator&) = default;
    ~StaticDataAllocator() override;

private:
    BatchAllocator m_batch;
    VectorPOD<AbstractStaticData*> m_owners; ///< Null where an owner has left.
};

/// A static object that is created on first use, however early, and destroyed in the order of the singletons.
///
/// Its own destructor releases the object too, and runs before any singleton goes down. Where a singleton still needs
/// the object then, declare it as `constinit Immortal<StaticData<T>>`. The first get() must not race with any other use
/// of the allocator.
template <typename T>
class StaticData : public AbstractStaticData {
public:
    constexpr StaticData() = default;
    StaticData(const StaticData&) = delete;
    StaticData& operator=(const StaticData&) = delete;
    ~StaticData() override { StaticData::release(); }

    T& get() {
        if (!m_data)
            create();
        return *m_data;
    }

    /// The next get() creates a new object.
    void release() override {
        if (!m_data)
            return;
        std::destroy_at(m_data);
        m_data = nullptr;
        StaticDataAllocator::instance()->unregister(this);
    }

private:
    void create() {
        StaticDataAllocator* allocator = StaticDataAllocator::instance();
        try {
            m_data = new (allocator->allocate<T>(this)) T();
        } catch (...) {
            allocator->unregister(this);
            throw;
        }
    }

    T* m_data = nullptr;
};

} // namespace vyr
