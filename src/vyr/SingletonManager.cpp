#include <vyr/SingletonManager.h>

#include <algorithm>
#include <iostream>
#include <mutex>

namespace vyr {

namespace {

constexpr int LOWEST_EARLY_ORDER = 10000;

/// Ends a teardown in which the singletons keep bringing each other back.
constexpr int MAX_LATE_ROUNDS = 200;

/// This object settles when the singletons go down. It is the first static object of the library to be constructed, and
/// the library comes before the programs and plug-ins that link it, so it is the last of them all to be destroyed.
struct Teardown {
    ~Teardown() { SingletonManager::instance()->shutdown(); }
};

[[gnu::init_priority(101)]] const Teardown s_teardown;

} // namespace

SingletonManager* SingletonManager::instance() {
    // The reference is never given back, so that a singleton made after the teardown still finds its manager.
    static SingletonManager* const s_instance = [] {
        auto* manager = new SingletonManager;
        manager->reference();
        return manager;
    }();
    return s_instance;
}

SingletonManager::SingletonManager(const SingletonManager& other)
    : Referenced(other), m_early(other.m_early), m_late(other.m_late), m_hasChanged(other.m_hasChanged),
      m_isShuttingDown(other.m_isShuttingDown) {}

void SingletonManager::registerSingleton(Singleton* singleton) {
    const std::lock_guard guard(m_lock);
    m_hasChanged = true;
    List& list = m_isShuttingDown || singleton->getPriority() < LOWEST_EARLY_ORDER ? m_late : m_early;
    const auto byOrder = [](const Singleton* a, const Singleton* b) { return a->getPriority() < b->getPriority(); };
    list.insert(std::upper_bound(list.begin(), list.end(), singleton, byOrder), singleton);
}

bool SingletonManager::unregisterSingleton(Singleton* singleton) {
    if (std::find(m_early.begin(), m_early.end(), singleton) == m_early.end())
        return false;
    forget(singleton);
    delete singleton;
    return true;
}

void SingletonManager::shutdown() {
    if (m_isShuttingDown)
        return;
    m_isShuttingDown = true;
    m_hasChanged = false;

    while (!m_early.empty())
        takeDownLast(m_early);
    for (int round = 0; round < MAX_LATE_ROUNDS && !m_late.empty(); ++round)
        takeDownLast(m_late);
    m_late.clear(Container::ADAPTIVE_SHRINK);
}

void SingletonManager::print() const {
    for (const List* list : {&m_early, &m_late}) {
        for (const Singleton* singleton : *list)
            std::cerr << singleton->getPriority() << " : '" << singleton->getClassName() << "'" << std::endl;
    }
}

void SingletonManager::forget(Singleton* singleton) {
    const std::lock_guard guard(m_lock);
    for (List* list : {&m_early, &m_late}) {
        if (const auto entry = std::find(list->begin(), list->end(), singleton); entry != list->end()) {
            list->erase(entry);
            m_hasChanged = true;
        }
    }
}

// When the lists change during a shutdown, another singleton may be last now, so the deletion waits for its next turn.
void SingletonManager::takeDownLast(List& list) {
    Singleton* singleton = list.back();
    singleton->_shutdown();
    if (std::exchange(m_hasChanged, false))
        return;
    list.pop_back();
    delete singleton;
}

} // namespace vyr
