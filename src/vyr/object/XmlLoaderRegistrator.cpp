/*
 * Maps XML tags to load functions: static registrators fill the table and getLoadFunction() reads
 * it.
 */
#include <vyr/object/XmlLoaderRegistrator.h>

#include <vyr/HashTable.h>
#include <vyr/Immortal.h>
#include <vyr/StaticData.h>

namespace vyr {

namespace {

using LoaderTable = HashTable<VyrString, XmlLoadFunction>;

// Constant initialization makes the table usable by registrators in other source files, whatever
// order their static objects are constructed in.
constinit Immortal<StaticData<LoaderTable>> s_table;

} // namespace

XmlLoaderRegistrator::XmlLoaderRegistrator(const VyrString& name, XmlLoadFunction loader) {
    LoaderTable* const s_xmlLoaders = &s_table->get();
    VYR_ASSERT(!s_xmlLoaders->contains(name), "An xml loader for tag '%s' is already registered!", name.c_str());
    s_xmlLoaders->insert(name, std::move(loader));
}

bool XmlLoaderRegistrator::hasLoadFunction(const VyrString& tag) {
    return s_table->get().contains(tag);
}

const XmlLoadFunction& XmlLoaderRegistrator::getLoadFunction(const VyrString& tag) {
    static Immortal<XmlLoadFunction> s_none;
    const LoaderTable& table = s_table->get();
    const auto entry = table.find(tag);
    // An unknown tag yields a shared empty function, which callers must test before calling.
    return entry != table.end() ? entry->value : *s_none;
}

} // namespace vyr
