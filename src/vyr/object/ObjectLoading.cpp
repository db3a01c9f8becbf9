/*
 * Turns description files into objects. openDocument() finds and parses a file, the load()
 * overloads pick top-level elements from it, and build() hands an element to the loader registered
 * for its tag. rebind() is called on each new object before the caller gets it, and the caller
 * receives a plain pointer with no reference held on its behalf.
 */
#include <vyr/Logger.h>
#include <vyr/object/XmlError.h>
#include <vyr/object/XmlLoaderRegistrator.h>
#include <vyrIO/FileSystem.h>

#include "vyr/object/Descriptions.h"

#include <iostream>

namespace vyr {

namespace {

Object* build(TiXmlElement* element, Device* device) {
    const LoadScope scope;
    const VyrString tag = element->Value();
    if (tag == "Object")
        return new Object(element->Attribute("name"), nullptr);

    // A copy, since the loader may load a plug-in that registers further tags.
    const XmlLoadFunction loader = XmlLoaderRegistrator::getLoadFunction(tag);
    if (!loader)
        throw std::runtime_error("There is no loader for the tag '" + tag + "'");
    return loader(element, device);
}

/// The report on an element does not say what was caught, so a cause that has not reported itself is written first.
void writeCause() {
    // Rethrows the exception being handled to find its type, so this must be called from within a
    // catch block. An XmlError is skipped because XmlError::raise() has already written it.
    try {
        throw;
    } catch (const XmlError&) {
    } catch (const std::exception& cause) {
        std::cerr << cause.what() << std::endl;
    } catch (...) {
    }
}

TiXmlDocument openForLoading(const VyrString& path) {
    TiXmlDocument document = Object::openDocument(path);
    if (!document.FirstChildElement())
        VYR_ERROR() << "Document \"" << (*document.Value() ? document.Value() : path.c_str())
                    << "\" does not have a valid root node";
    return document;
}

/// Loads the first top-level element that has the tag, if one is given, and that `isWanted`.
template <typename Predicate>
Object* loadFirst(const VyrString& path, Device* device, const VyrString& tag, Predicate isWanted) {
    TiXmlDocument document = openForLoading(path);
    for (TiXmlElement* element : ChildElements(&document)) {
        // The tag is compared first, so the predicate runs only for elements with a matching tag
        // and an index counts just those.
        if ((tag.empty() || tag == element->Value()) && isWanted(*element))
            return Object::load(element, device);
    }
    return nullptr;
}

} // namespace

Object* Object::load(TiXmlElement* element, Device* device) {
    ref_ptr<Object> object;
    try {
        object = build(element, device);
    } catch (...) {
        writeCause();
        VYR_XML_ERROR(element, "Caught exception");
    }
    if (!object)
        return nullptr;

    try {
        object->rebind();
    } catch (...) {
        // A count of 1 means that only this function holds the object, so its targets are released
        // before it goes. An object that something else holds keeps them.
        if (object->getReferenceCount() == 1)
            object->releaseTargets();
        throw;
    }
    return object.release();
}

void Object::load(const VyrString& path, Device* device, VectorPOD<Object*>& result) {
    TiXmlDocument document = openForLoading(path);
    // The references are kept here until every element has loaded, so an exception part-way frees
    // the earlier objects and leaves result unchanged.
    Vector<ref_ptr<Object>> objects;
    for (TiXmlElement* element : ChildElements(&document)) {
        if (Object* object = load(element, device))
            objects.push_back(object);
    }
    for (ref_ptr<Object>& object : objects)
        result.push_back(object.release());
}

Object* Object::load(const VyrString& path, Device* device, const VyrString& tag, std::size_t index) {
    // With index 1 the first matching element compares 1 and lowers it to 0, and the second
    // compares 0 and is taken.
    return loadFirst(path, device, tag, [&index](const TiXmlElement&) { return index-- == 0; });
}

Object* Object::load(const VyrString& path, Device* device, const VyrString& tag, const VyrString& attribute,
                     const VyrString& value) {
    return loadFirst(path, device, tag, [&](const TiXmlElement& element) {
        const std::string* actual = element.Attribute(attribute);
        return actual && *actual == value;
    });
}

TiXmlDocument Object::openDocument(const VyrString& path) {
    const VyrString name = fileNameOf(path);
    const VyrString file = findDescription(name);
    TiXmlDocument document;
    if (file.empty()) {
        VYR_ERROR() << "Unable to load document '" << name << "': File does not exist!";
    } else if (!vyrIO::FileSystem::readable(file)) {
        VYR_ERROR() << "Unable to load document '" << name << "': No read access!";
    } else if (const auto error = parseDescription(file, document)) {
        VYR_ERROR() << "Unable to load document '" << file << "', error on row " << error->row << ": "
                    << error->description;
        // Drops what was parsed before the error, so that callers get an empty document.
        document = TiXmlDocument();
    }
    return document;
}

} // namespace vyr
