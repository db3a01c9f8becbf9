/*
 * Implements the nodes of the provider tree, which own their children through counted references
 * and point back to their parent. A link consists of the entry in the parent's list, the child's
 * parent pointer and one reference; addChild() sets up the three together and leaveParent() undoes
 * them. Moving a node therefore means leaving the old parent before joining the new one, while
 * somebody else holds a reference.
 */
#include <vyr/Logger.h>
#include <vyr/statistics/Statistics.h>

#include <algorithm>
#include <cstring>

namespace vyr {

using ProviderHandle = Statistics::ProviderHandle;

ProviderHandle::~ProviderHandle() {
    for (ProviderHandle* child : m_children)
        child->unreference();
}

bool ProviderHandle::isRoot() const {
    if (!m_parent && this != m_statistics->getRootProviderHandle())
        VYR_ERROR() << "Internal Error: Found a root that isn't the same is the Statistics root node. This should not "
                       "happen?";
    return !m_parent;
}

// Implicit nodes are skipped before the comparison, as Statistics creates them without a name.
ProviderHandle* ProviderHandle::getChild(const char* name) const {
    for (ProviderHandle* child : m_children) {
        if (!child->isImplicit() && std::strcmp(child->m_name, name) == 0)
            return child;
    }
    return nullptr;
}

void ProviderHandle::addChild(ProviderHandle* child) {
    if (child->m_parent) {
        VYR_ERROR() << "Internal error: Trying to give away a child that already have a parent.";
        return;
    }
    if (child->isImplicit() && !isRoot()) {
        VYR_ERROR() << "Internal error: Trying to add an implicit ProviderHandle to a parent that isn't the root node.";
        return;
    }
    child->reference();
    m_children.push_back(child);
    child->m_parent = this;
}

void ProviderHandle::adoptChild(ProviderHandle* child) {
    // Leaving the old parent gives up its reference, which may be the last one.
    const ref_ptr<ProviderHandle> held = child;
    if (child->m_parent && !child->leaveParent())
        VYR_ERROR() << "Internal error: Found a ProviderHandle that isn't the child of its parent.";
    addChild(child);
}

void ProviderHandle::takeChildren(ProviderHandle* from) {
    // The references move along with the list, so the counts stay as they are.
    for (ProviderHandle* child : std::exchange(from->m_children, {})) {
        child->m_parent = this;
        m_children.push_back(child);
    }
}

// From both ends at once: a task that has just been made stands at the back, and the nodes of a loaded description
// go in the order in which they came, from the front. The caller's reference keeps this one alive.
bool ProviderHandle::leaveParent() {
    VectorPOD<ProviderHandle*>& siblings = std::exchange(m_parent, nullptr)->m_children;
    // With five siblings the indices are checked in the order 4, 0, 3, 1, 2.
    for (std::size_t front = 0, back = siblings.size(); front < back; ++front) {
        const std::size_t index = siblings[--back] == this ? back : siblings[front] == this ? front : siblings.size();
        if (index < siblings.size()) {
            siblings.erase(index);
            unreference();
            return true;
        }
    }
    return false;
}

Statistics::AbstractData* ProviderHandle::getData(const char* name) const {
    const auto entry = name ? m_data.find(name) : m_data.end();
    return entry != m_data.end() ? entry->value.get() : nullptr;
}

void ProviderHandle::clear(bool recursive) {
    // The items are reset in place and stay in the table.
    for (const auto& [name, item] : m_data)
        item->reset();
    if (!recursive)
        return;
    for (ProviderHandle* child : m_children)
        child->clear(true);
}

} // namespace vyr
