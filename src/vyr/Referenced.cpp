/*
 * Handles the end of a reference-counted object. dispose() passes it to the installed delete
 * handler or, without one, deletes it directly, and the destructor then reports leftover
 * references and notifies the observers. The observer list is created with the first observer and
 * belongs to the object, while the handler is shared by the whole process.
 */
#include <vyr/Referenced.h>

#include <vyr/Logger.h>
#include <vyr/Vector.h>

#include <algorithm>
#include <sstream>
#include <typeinfo>

namespace vyr {

namespace {

constinit DeleteHandler* s_deleteHandler = nullptr;

void reportStillReferenced(const Referenced* object) {
    std::ostringstream text;
    text << "Deleting still referenced object " << object << " of type '" << typeid(Referenced*).name() << "'\n"
         << "         the final reference count was " << object->getReferenceCount()
         << ", memory corruption possible.\n";
    // This runs inside a destructor, where an escaping exception would end the program.
    Logger::instance()->getNotify()->errorWithoutThrow(text.str());
}

} // namespace

struct Referenced::Observers : VectorPOD<Observer*> {};

void DeleteHandler::doDelete(const Referenced* object) {
    delete object;
}

Referenced::~Referenced() {
    if (getReferenceCount() > 0)
        reportStillReferenced(this);
    if (!m_observers)
        return;

    // Each leaves the list before it is told, since being told may make it remove or destroy other observers.
    std::reverse(m_observers->begin(), m_observers->end());
    // After the reversal, taking from the back tells the observers in the order they were added:
    // A, B is stored as B, A, and A goes first.
    while (!m_observers->empty()) {
        Observer* observer = m_observers->back();
        m_observers->pop_back();
        observer->objectDeleted(this);
    }
    delete m_observers;
}

void Referenced::addObserver(Observer* observer) const {
    if (!m_observers)
        m_observers = new Observers;
    // An observer added twice is kept once, so it is told once.
    if (std::find(m_observers->begin(), m_observers->end(), observer) == m_observers->end())
        m_observers->push_back(observer);
}

void Referenced::removeObserver(Observer* observer) const {
    if (m_observers)
        m_observers->erase(std::remove(m_observers->begin(), m_observers->end(), observer), m_observers->end());
}

void Referenced::setDeleteHandler(DeleteHandler* handler) {
    // The installed handler is owned here and deleted when replaced. Setting the same one again
    // must do nothing, or it would be deleted while still installed.
    if (handler != s_deleteHandler)
        delete std::exchange(s_deleteHandler, handler);
}

DeleteHandler* Referenced::getDeleteHandler() {
    return s_deleteHandler;
}

void Referenced::deleteUsingDeleteHandler() const {
    // Needs an installed handler, which dispose() checks before it calls this.
    s_deleteHandler->requestDelete(this);
}

void Referenced::dispose() const {
    if (s_deleteHandler)
        deleteUsingDeleteHandler();
    else
        delete this;
}

} // namespace vyr
