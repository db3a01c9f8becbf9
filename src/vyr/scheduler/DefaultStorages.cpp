/*
 * Hands out one entity storage per entity model and thread, made on the first request and then
 * found in the thread's map. A second reference goes to a process-wide singleton, so clearing the
 * map does not destroy the storage. The singleton lets go of its references at shutdown.
 */
#include <vyr/scheduler/Thread.h>

#include <vyr/Logger.h>
#include <vyr/Mutex.h>
#include <vyr/Singleton.h>
#include <vyrData/entity/EntityStorage.h>

#include "vyr/InstanceSlot.h"

#include <mutex>

namespace vyr {

namespace {

constexpr std::size_t DEFAULT_CAPACITY = 64;

/// Keeps every thread's default storages until the library shuts down, so that a storage outlives its thread.
class DefaultStorageSingleton : public Singleton {
public:
    static DefaultStorageSingleton* instance();

    void keep(vyrData::EntityStorage* storage) {
        // Threads make their storages independently of each other, but they all append to this one
        // list.
        const std::lock_guard guard(m_mutex);
        m_storages.push_back(storage);
    }

    void shutdown() override;
    [[nodiscard]] std::string getClassName() const override { return "DefaultStorageSingleton"; }

protected:
    ~DefaultStorageSingleton() override;

private:
    static constexpr int ORDER = 10050;

    DefaultStorageSingleton() : Singleton(ORDER) {}

    Mutex m_mutex;
    Vector<ref_ptr<vyrData::EntityStorage>> m_storages; ///< In the order they were made.
};

constinit InstanceSlot<DefaultStorageSingleton> s_instance;

DefaultStorageSingleton* DefaultStorageSingleton::instance() {
    return s_instance.get([] { return new DefaultStorageSingleton; });
}

DefaultStorageSingleton::~DefaultStorageSingleton() {
    s_instance.forget(this);
}

void DefaultStorageSingleton::shutdown() {
    s_instance.forget(this);
    // The references are swapped out under the lock and dropped when this local goes out of scope.
    // No storage is therefore destroyed while the mutex is held.
    Vector<ref_ptr<vyrData::EntityStorage>> storages;
    {
        const std::lock_guard guard(m_mutex);
        storages.swap(m_storages);
    }
}

} // namespace

Event1<vyrData::EntityStorage*> Thread::shapeGroupStorageCreationEvent("ShapeGroupStorageCreationEvent");

vyrData::EntityStorage* Thread::getDefaultStorage(vyrData::EntityModel* model) {
    // The map is read and changed without a lock, so it must not be used by two threads at once.
    if (const auto found = m_defaultStorages.find(model); found != m_defaultStorages.end())
        return found->value.get();

    const ref_ptr<vyrData::EntityStorage> storage = new vyrData::EntityStorage(model, DEFAULT_CAPACITY);
    storage->createAllCpuBuffers();
    // The storage is entered before the event fires, so a callback that asks for the same model
    // gets this one instead of making another.
    m_defaultStorages.insert(model, storage);
    DefaultStorageSingleton::instance()->keep(storage.get());
    if (model->getPath() == "@Physics.Geometry.ShapeGroup")
        shapeGroupStorageCreationEvent.trigger(storage.get());
    return storage.get();
}

void Thread::releaseDefaultStorages() {
    for (const auto& [model, storage] : m_defaultStorages) {
        if (storage->size() != 0)
            VYR_WARNING() << "Leaking storage '" << storage->getName() << "' of size " << storage->size()
                          << " in destructor of thread " << getId();
    }
    m_defaultStorages.clear();
}

} // namespace vyr
