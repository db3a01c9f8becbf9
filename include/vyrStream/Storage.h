#pragma once

#include <vyrStream/Serializable.h>
#include <vyrStream/StorageAgent.h>
#include <vyrStream/StorageManager.h>

#include <string>

namespace vyrStream {

/// The agent of a class with a default constructor, registered under the class's full name for as long as it lives.
///
///     class Body : public vyrStream::Serializable {
///     public:
///         StorageAgent* getStorageAgent() const override { return &s_storage; }
///         void store(OutputArchive& archive) const override { archive << out("mass", m_mass); }
///         void restore(InputArchive& archive) override { archive >> in("mass", m_mass); }
///
///     private:
///         static inline Storage<Body> s_storage{"physics::Body"};
///         double m_mass = 1.0;
///     };
template <typename Class>
class Storage : public StorageAgent {
public:
    explicit Storage(const std::string& className) : StorageAgent(className) {
        StorageManager::instance()->add(className, this);
    }

    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    /// An agent that has taken over the name keeps it.
    ~Storage() override {
        if (lookup(getClassName()) == this)
            StorageManager::instance()->remove(this);
    }

    [[nodiscard]] Serializable* create() override { return new Class(); }
};

} // namespace vyrStream
