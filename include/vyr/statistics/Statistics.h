#pragma once

#include <vyr/HashTable.h>
#include <vyr/Mutex.h>
#include <vyr/Singleton.h>
#include <vyr/Timer.h>
#include <vyrData/format/TypeOf.h>

#include <atomic>
#include <iosfwd>
#include <memory>
#include <mutex>

namespace vyr {

class TaskTimingReportHandle;

/// The tree in which anything can publish measurements. Every task reports its timings here.
///
/// A provider is any address. It registers under a name and a context, which is another address, and its node holds
/// named items that each keep the last value reported and the sum of them all. Nothing is collected until setEnable().
///
///     statistics.registerDataProvider(this, "Solver", nullptr);
///     statistics.report(this, "iterations", 12.0);
///     statistics.print(std::cout, false);
///
/// Any thread may register, move, remove and report. The nodes and items that lookups return are not locked. A call
/// that makes no sense gets a Warning and changes nothing.
class VYR_EXPORT Statistics : public Singleton {
public:
    /// One item of a node.
    class VYR_EXPORT AbstractData : public Referenced {
    public:
        /// Takes over the name, which was allocated with `new[]`.
        AbstractData(const char* name, const vyrData::AbstractFormat* format) : m_name(name), m_format(format) {}

        [[nodiscard]] const char* getName() const { return m_name.get(); }
        [[nodiscard]] const vyrData::AbstractFormat* getFormat() const { return m_format; }

        /// Says in which section of the report it is printed.
        [[nodiscard]] bool getIsTiming() const { return m_isTiming; }
        void setIsTiming(bool isTiming) { m_isTiming = isTiming; }

        /// The last value.
        void toString(VyrString& text) const { text = toString(); }
        [[nodiscard]] VyrString toString() const;

        /// The sum. For a type without a text form it leaves the text alone, with a Warning.
        void accumulatedToString(VyrString& text) const;

        virtual void reset() = 0;
        [[nodiscard]] virtual const void* getValuePointer() const = 0;
        [[nodiscard]] virtual const void* getAccumulatedPointer() const = 0;

    protected:
        ~AbstractData() override = default;

    private:
        std::unique_ptr<const char[]> m_name;
        const vyrData::AbstractFormat* m_format;
        bool m_isTiming = false;
    };

    template <typename T>
    class Data : public AbstractData {
    public:
        explicit Data(const char* name) : AbstractData(name, vyrData::getFormat<T>()) {}

        void report(const T& newValue) {
            value = newValue;
            accumulated = accumulated + newValue;
        }

        void reset() override { value = accumulated = T(); }
        [[nodiscard]] const void* getValuePointer() const override { return &value; }
        [[nodiscard]] const void* getAccumulatedPointer() const override { return &accumulated; }

        T value = T();
        T accumulated = T();

    protected:
        ~Data() override = default;
    };

    /// A node of the tree. A context that is not itself registered gets an implicit one, for as long as it is in use.
    class VYR_EXPORT ProviderHandle : public Referenced {
    public:
        ProviderHandle(void* owner, Statistics* statistics) : m_owner(owner), m_statistics(statistics) {}

        [[nodiscard]] void* getOwner() const { return m_owner; }
        [[nodiscard]] const char* getName() const { return m_name ? m_name : "<Implicit node>"; }
        [[nodiscard]] bool isImplicit() const { return m_name == nullptr; }
        [[nodiscard]] bool isTaskNode() const { return m_isTaskNode; }
        [[nodiscard]] bool isRoot() const;

        [[nodiscard]] ProviderHandle* getParent() const { return m_parent; }
        [[nodiscard]] std::size_t getNumChildren() const { return m_children.size(); }
        [[nodiscard]] ProviderHandle* getChild(std::size_t index) const { return m_children[index]; }
        [[nodiscard]] ProviderHandle* getChild(int index) const { return getChild(static_cast<std::size_t>(index)); }

        /// The first of that name, or null.
        [[nodiscard]] ProviderHandle* getChild(const char* name) const;

        /// The child must have no parent.
        void addChild(ProviderHandle* child);

        /// Null when there is no such item.
        [[nodiscard]] AbstractData* getData(const char* name) const;

        /// Null when the item holds another type.
        template <typename T>
        Data<T>* getOrCreateData(const char* name) {
            if (AbstractData* item = getData(name))
                return dynamic_cast<Data<T>*>(item);
            auto* item = new Data<T>(copyString(name));
            m_data.insert(item->getName(), item);
            return item;
        }

        /// Resets its items.
        void clear(bool recursive);

        /// Whether the item is one of a task's three timings.
        [[nodiscard]] virtual bool isTaskTimer(const AbstractData* /*item*/) const { return false; }

    protected:
        ~ProviderHandle() override;

        [[nodiscard]] Statistics* getStatistics() const { return m_statistics; }
        void setIsTaskNode(bool isTaskNode) { m_isTaskNode = isTaskNode; }

        void adoptChild(ProviderHandle* child);
        void takeChildren(ProviderHandle* from);

        /// Notes, and returns, whether the subtree has no items but the timings of tasks.
        bool updateEmptyFlags();
        void print(std::ostream& stream, bool includeTaskOnlyNodes, unsigned indent) const;

    private:
        friend Statistics;

        /// False when the parent did not list it. The caller holds a reference.
        bool leaveParent();

        void* m_owner;
        const char* m_name = nullptr; ///< The registry's copy.
        ProviderHandle* m_parent = nullptr;
        Statistics* m_statistics;
        /// Each counted by hand, so that the children behind one that leaves move up as bytes: the nodes of a large
        /// description leave from the front.
        VectorPOD<ProviderHandle*> m_children;
        HashTable<const char*, ref_ptr<AbstractData>> m_data; ///< By each item's own copy of its name.
        bool m_isTaskNode = false;
        bool m_isEmpty = false;
    };

    /// The registry holds the handles; a list of them moves as bytes.
    using HandleList = VectorPOD<ProviderHandle*>;

    static Statistics* instance();

    void setEnable(bool enable) { m_isEnabled.store(enable, std::memory_order_relaxed); }
    [[nodiscard]] bool getEnable() const { return m_isEnabled.load(std::memory_order_relaxed); }

    /// A null context stands for the root.
    bool registerDataProvider(void* provider, const char* name, void* context);
    bool registerDataProvider(void* provider, const VyrString& name, void* context);

    /// Null when it is refused.
    TaskTimingReportHandle* registerTaskTimerProvider(void* provider, const char* name, void* context);

    /// Its children move up to its parent. It is an Error to hold a reference on its node by then.
    bool unregisterProvider(void* provider);

    void setContext(void* provider, void* context);

    /// Null while collection is off, and when the item already holds another type.
    template <typename T>
    Data<T>* report(void* provider, const char* name, const T& value) {
        if (!getEnable())
            return nullptr;
        const std::lock_guard guard(m_mutex);
        return reportLocked(provider, name, value);
    }

    /// Reports the timer's present time in milliseconds, for the report's section of timings.
    AbstractData* reportTiming(void* provider, const char* name, const Timer& timer);

    /// The same for its section of data.
    AbstractData* reportAdditionalTiming(void* provider, const char* name, const Timer& timer) {
        return report(provider, name, timer.getCurrentTime());
    }

    [[nodiscard]] ProviderHandle* getRootProviderHandle() const { return m_root; }

    /// Null when the address has no node.
    [[nodiscard]] ProviderHandle* getProviderHandle(void* provider) const;

    /// In the order of their registration. It is an Error when there is none.
    [[nodiscard]] const HandleList& getProviderHandles(const char* name) const;

    // Each is null when there is no such item.
    [[nodiscard]] AbstractData* getData(void* provider, const char* name) const;
    [[nodiscard]] AbstractData* getData(const char* providerName, const char* dataName, std::size_t index) const;
    [[nodiscard]] AbstractData* getData(const VyrString& providerName, const VyrString& dataName,
                                        std::size_t index) const;

    /// The path names the nodes on the way down from the provider's, and then the item.
    [[nodiscard]] AbstractData* getData(void* provider, const Path& path) const;

    /// Resets every item.
    void clear();

    /// Writes the tree as text; without the flag, only the parts that hold more than the timings of tasks.
    void print(std::ostream& stream, bool includeTaskOnlyNodes = true);

    [[nodiscard]] std::string getClassName() const override;

protected:
    Statistics();
    ~Statistics() override;

    /// Allocated with `new[]`.
    [[nodiscard]] static const char* copyString(const char* text);

    void createRootNode();

    /// Removes the node if it is implicit and has no children, and so on upwards.
    void decayBranch(ProviderHandle* node);

private:
    template <typename T>
    Data<T>* reportLocked(void* provider, const char* name, const T& value) {
        ProviderHandle* node = getReportingNode(provider);
        Data<T>* item = node ? node->getOrCreateData<T>(name) : nullptr;
        if (item)
            item->report(value);
        else if (node)
            warnOfMixedTypes(*node->getData(name), vyrData::getFormat<T>());
        return item;
    }

    [[nodiscard]] ProviderHandle* getReportingNode(void* provider) const;
    static void warnOfMixedTypes(const AbstractData& item, const vyrData::AbstractFormat* format);

    ProviderHandle* registerProvider(void* provider, const char* name, void* context, bool isTask);
    [[nodiscard]] bool wouldCloseCycle(void* provider, void* context) const;
    ProviderHandle* getOrCreateParentNode(void* context);
    void createNameBinding(const char* name, ProviderHandle* node);
    void removeNameBinding(ProviderHandle* node);

    mutable Mutex m_mutex;
    HashTable<const char*, HandleList> m_nameBindings; ///< Owns its keys.
    HashTable<void*, ref_ptr<ProviderHandle>> m_providers;
    ref_ptr<ProviderHandle> m_root;
    std::atomic<bool> m_isEnabled = false;
};

} // namespace vyr
