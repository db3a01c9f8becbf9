/*
 * Keeps the registry of statistics providers: a tree of nodes, a table that finds a node by the
 * provider's address, and a table that finds nodes by name. Registering a provider makes its node,
 * binds the name and hangs the node below that of its context; a context that is not known yet
 * gets an implicit node below the root. Unregistering passes the children on to the parent and
 * removes implicit nodes that are left without children. Registration, moves, timing reports, path
 * lookups and clear() take the mutex, and the private helpers that change the tree rely on the
 * caller holding it.
 */
#include <vyr/statistics/Statistics.h>

#include <vyr/Immortal.h>
#include <vyr/Logger.h>
#include <vyr/statistics/TaskTimingReportHandle.h>

#include "vyr/InstanceSlot.h"

#include <algorithm>
#include <cstring>

namespace vyr {

namespace {

constexpr int ORDER = 10000;

constinit InstanceSlot<Statistics> s_instance;

VyrString describe(const vyrData::AbstractFormat* format) {
    return format ? VyrString(format->getType()->getName().str() + ':' + format->getName()) : "unknown";
}

} // namespace

Statistics* Statistics::instance() {
    return s_instance.get([] { return new Statistics; });
}

Statistics::Statistics() : Singleton(ORDER) {
    createRootNode();
}

Statistics::~Statistics() {
    s_instance.forget(this);
    // The keys are copies made by copyString(), so they are freed here by hand.
    for (const auto& [name, nodes] : m_nameBindings)
        delete[] name;
}

std::string Statistics::getClassName() const {
    return classNameOf(__PRETTY_FUNCTION__);
}

// The caller owns the copy and frees it with delete[].
const char* Statistics::copyString(const char* text) {
    return std::strcpy(new char[std::strlen(text) + 1], text);
}

// The root is stored under the null address. A null context therefore finds it by the ordinary
// lookup, which is also why null cannot be registered as a provider.
void Statistics::createRootNode() {
    m_root = new ProviderHandle(nullptr, this);
    m_root->m_name = "Root";
    m_providers.insert(nullptr, m_root);
}

bool Statistics::registerDataProvider(void* provider, const char* name, void* context) {
    return registerProvider(provider, name, context, false) != nullptr;
}

bool Statistics::registerDataProvider(void* provider, const VyrString& name, void* context) {
    return registerDataProvider(provider, name.c_str(), context);
}

TaskTimingReportHandle* Statistics::registerTaskTimerProvider(void* provider, const char* name, void* context) {
    // The cast holds because a call with isTask set returns either null or the
    // TaskTimingReportHandle that it has just created.
    return static_cast<TaskTimingReportHandle*>(registerProvider(provider, name, context, true));
}

Statistics::ProviderHandle* Statistics::registerProvider(void* provider, const char* name, void* context, bool isTask) {
    if (!provider || !name) {
        VYR_WARNING() << (isTask ? "" : "Statistics: ") << "Trying to register a "
                      << (provider ? "provider with a NULL name" : "NULL provider")
                      << ". This is not allowed. Doing nothing.";
        return nullptr;
    }

    // Both refusals come before the context's node is made, so that a refused call leaves no implicit node without
    // children behind.
    const std::lock_guard guard(m_mutex);
    // An implicit node may be here already, because another provider named this one as its
    // context. The reference keeps that node alive while it is taken out of the tree.
    const ref_ptr<ProviderHandle> existing = getProviderHandle(provider);
    if (existing && !existing->isImplicit()) {
        VYR_WARNING() << "Trying to register provider " << provider << " multiple times. Doing nothing. Old name: '"
                      << existing->getName() << "', new name: '" << name << "'.";
        return nullptr;
    }
    if (wouldCloseCycle(provider, context))
        return nullptr;

    // A plain provider takes over the implicit node itself. A task needs a node of the derived
    // type, so a new one replaces it.
    ref_ptr<ProviderHandle> node = existing;
    if (isTask)
        node = new TaskTimingReportHandle(provider, this);
    else if (!node)
        node = new ProviderHandle(provider, this);

    if (existing) {
        // The implicit node hangs below the root and has to leave it before it can go below its
        // real context. When node and existing are the same object, takeChildren() merely refills
        // the list that it has just emptied.
        existing->leaveParent();
        node->takeChildren(existing);
    }
    m_providers.insert(provider, node);
    createNameBinding(name, node);
    getOrCreateParentNode(context)->addChild(node);
    return node;
}

bool Statistics::unregisterProvider(void* provider) {
    if (!provider) {
        VYR_WARNING() << "Asked to unregister the NULL provider. Doing nothing.";
        return false;
    }

    const std::lock_guard guard(m_mutex);
    // This reference keeps the node usable while the tree and the table let go of it.
    const ref_ptr<ProviderHandle> node = getProviderHandle(provider);
    if (!node || node->isImplicit()) {
        VYR_WARNING() << "Asked to unregister a provider that isn't currently registered. Doing nothing.";
        return false;
    }

    // Has to be read before leaveParent(), which clears the pointer.
    ProviderHandle* parent = node->getParent();
    node->leaveParent();
    // The children outlive their parent in the tree: with A above B above C, unregistering B
    // leaves C below A.
    parent->takeChildren(node);
    m_providers.erase(provider);
    removeNameBinding(node);
    decayBranch(parent);

    // By now the tree and the table have given up their references, so the local one should be the
    // last.
    if (node->getReferenceCount() > 1)
        VYR_ERROR() << "Someone is still holding a reference to should-have-been deleted handle " << node.get();
    return true;
}

// Moves the provider's node to another parent, and its whole branch with it, as the children stay
// attached to the node.
void Statistics::setContext(void* provider, void* context) {
    if (!provider) {
        VYR_WARNING() << "Tried to change the context of a 0 provider. and 0 providers are not supported.";
        return;
    }

    const std::lock_guard guard(m_mutex);
    ProviderHandle* node = getProviderHandle(provider);
    if (!node || node->isImplicit()) {
        VYR_WARNING() << "Tried to change the context of a provider that hasn't been registered yet. This is not "
                         "supported.";
        return;
    }

    ProviderHandle* oldParent = node->getParent();
    // For a null context this compares equal when the node is below the root already. Both checks
    // come before the tree is changed, so a refused move leaves it as it was.
    if (oldParent->getOwner() == context || wouldCloseCycle(provider, context))
        return;
    // The reference in the provider table keeps the node alive between the two parents.
    if (!node->leaveParent())
        VYR_ERROR() << "Internal error: Failed to disconnect a moved ProviderHandle from its parent.";
    getOrCreateParentNode(context)->addChild(node);
    // The old parent may be an implicit node that has just lost its last child.
    decayBranch(oldParent);
}

// Walks from the context up to the root and looks for the provider on the way. With A above B
// above C, giving A the context C visits C, B and A, and is refused. The direct comparison covers
// a provider that names itself before it has a node.
bool Statistics::wouldCloseCycle(void* provider, void* context) const {
    bool isCycle = provider == context;
    for (const ProviderHandle* node = getProviderHandle(context); node; node = node->getParent())
        isCycle = isCycle || node->getOwner() == provider;
    if (isCycle)
        VYR_WARNING() << "Statistics: The context of provider " << provider
                      << " cannot be the provider itself or one below it. Doing nothing.";
    return isCycle;
}

// An implicit node stands in for a context until that is registered itself, when
// registerProvider() takes it over or replaces it.
Statistics::ProviderHandle* Statistics::getOrCreateParentNode(void* context) {
    if (ProviderHandle* node = getProviderHandle(context))
        return node;
    auto* implicitNode = new ProviderHandle(context, this);
    m_providers.insert(context, implicitNode);
    m_root->addChild(implicitNode);
    return implicitNode;
}

// Climbs from the given node and stops at the first one that is registered or still has children.
void Statistics::decayBranch(ProviderHandle* node) {
    while (node->isImplicit() && node->getNumChildren() == 0) {
        // The step to the parent comes before leaveParent() clears that pointer, and the reference
        // keeps the node alive until its table entry is erased.
        const ref_ptr<ProviderHandle> decayed = std::exchange(node, node->getParent());
        decayed->leaveParent();
        if (!m_providers.erase(decayed->getOwner()))
            VYR_ERROR() << "Internal error: Found an implicit node that hasn't been registered in the providers table.";
    }
}

// Providers of the same name share one binding, and their nodes point to its key instead of
// holding copies. The text is copied just for the first of them.
void Statistics::createNameBinding(const char* name, ProviderHandle* node) {
    auto binding = m_nameBindings.find(name);
    if (binding == m_nameBindings.end())
        binding = m_nameBindings.insert(copyString(name), {});
    binding->value.push_back(node);
    node->m_name = binding->key;
}

// Expects a node that createNameBinding() has bound. Its name pointer is cleared first, because
// the key that it points to may be freed below.
void Statistics::removeNameBinding(ProviderHandle* node) {
    const auto binding = m_nameBindings.find(std::exchange(node->m_name, nullptr));
    HandleList& nodes = binding->value;
    nodes.erase(std::find(nodes.begin(), nodes.end(), node));
    if (!nodes.empty())
        return;
    // Takes over the key but frees it on return, after the table has dropped the entry that refers
    // to it.
    const std::unique_ptr<const char[]> name(binding->key);
    m_nameBindings.erase(binding);
}

Statistics::AbstractData* Statistics::reportTiming(void* provider, const char* name, const Timer& timer) {
    if (!getEnable())
        return nullptr;
    // The clock is read before the lock is taken, so that waiting for the mutex does not count as
    // measured time.
    const double time = timer.getCurrentTime();
    const std::lock_guard guard(m_mutex);
    AbstractData* item = reportLocked(provider, name, time);
    // The mark makes the report list the item among the timings, which it sorts by their last
    // value.
    if (item)
        item->setIsTiming(true);
    return item;
}

Statistics::ProviderHandle* Statistics::getReportingNode(void* provider) const {
    ProviderHandle* node = getProviderHandle(provider);
    if (!node)
        VYR_WARNING() << "Trying to report a statistics from a instance that hasn't been registered as a data provider "
                         "yet.";
    return node;
}

void Statistics::warnOfMixedTypes(const AbstractData& item, const vyrData::AbstractFormat* format) {
    VYR_WARNING() << "Reporting data of type '" << describe(format) << "' to data point '" << item.getName()
                  << ", which has already received data of type '" << describe(item.getFormat())
                  << "'. Cannot mix data types, so newest data point is ignored.";
}

// Finds implicit nodes too, and the root for null. Callers that need a registered provider have to
// check isImplicit().
Statistics::ProviderHandle* Statistics::getProviderHandle(void* provider) const {
    const auto entry = m_providers.find(provider);
    return entry != m_providers.end() ? entry->value.get() : nullptr;
}

// The reference leads into the name table, and its entry goes away with the last provider of that
// name. An unknown name is reported as an error; if that does not throw, the result is a shared
// empty list.
const Statistics::HandleList& Statistics::getProviderHandles(const char* name) const {
    static Immortal<HandleList> s_none;
    if (const auto binding = m_nameBindings.find(name); binding != m_nameBindings.end())
        return binding->value;
    VYR_ERROR() << "Statistics: Was asked to return a reference to the list of providers with the name '" << name
                << "', but there are no such providers and thus no vector to return.";
    return *s_none;
}

Statistics::AbstractData* Statistics::getData(void* provider, const char* name) const {
    const ProviderHandle* node = getProviderHandle(provider);
    return node ? node->getData(name) : nullptr;
}

// The index chooses among providers of the same name, of which new ones join at the back. An
// unknown name or an index past the end gives null without a warning.
Statistics::AbstractData* Statistics::getData(const char* providerName, const char* dataName, std::size_t index) const {
    const auto binding = m_nameBindings.find(providerName);
    return binding != m_nameBindings.end() && index < binding->value.size() ? binding->value[index]->getData(dataName)
                                                                            : nullptr;
}

Statistics::AbstractData* Statistics::getData(const VyrString& providerName, const VyrString& dataName,
                                              std::size_t index) const {
    return getData(providerName.c_str(), dataName.c_str(), index);
}

Statistics::AbstractData* Statistics::getData(void* provider, const Path& path) const {
    if (!provider) {
        VYR_WARNING() << "Statistics asked to get data from a NULL instance. This is not supported.";
        return nullptr;
    }

    const std::lock_guard guard(m_mutex);
    const ProviderHandle* start = getProviderHandle(provider);
    if (!start) {
        VYR_WARNING() << "Statistics asked to get data from an instance that hasn't been registered yet.";
        return nullptr;
    }

    const ProviderHandle* node = start;
    // The last element of the path names the data item, those before it name children. The path a,
    // b, time goes to child a, then to its child b, and reads the item time there; a path of one
    // element reads from the start node itself.
    for (Path rest = path; rest.hasTail(); rest = rest.tail()) {
        node = node->getChild(rest.root().c_str());
        if (!node) {
            VYR_WARNING() << "While searching for statistics provider '" << path << "' from provider "
                          << start->getName() << " (" << provider << "). Did not find node '" << rest.root() << "'.";
            return nullptr;
        }
    }
    // An item that does not exist gives null without a warning, unlike a missing node.
    return node->getData(path.back().c_str());
}

// Resets the values in the whole tree; the nodes and their names stay registered.
void Statistics::clear() {
    const std::lock_guard guard(m_mutex);
    m_root->clear(true);
}

} // namespace vyr
