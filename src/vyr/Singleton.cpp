#include <vyr/Singleton.h>

#include <vyr/ClassInformation.h>
#include <vyr/SingletonManager.h>

#include <utility>

namespace vyr {

Singleton::Singleton(int order) : m_order(order) {
    SingletonManager::instance()->registerSingleton(this);
}

// A singleton whose constructor throws has been registered already, and must not stay behind in the lists.
Singleton::~Singleton() {
    SingletonManager::instance()->forget(this);
}

void Singleton::_shutdown() {
    if (!std::exchange(m_isDone, true))
        shutdown();
}

std::string Singleton::classNameOf(const char* memberSignature) {
    return vyrStream::ClassInformation(memberSignature).getClassType();
}

} // namespace vyr
