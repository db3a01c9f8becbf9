/*
 * Writes and reads back three serializable types through the archives. Sample passes a single
 * field list to a Writing or a Reading adapter, while Link and Holder spell out both directions by
 * hand, so their store() and restore() must change together and keep the same order. A Holder
 * nests a Sample by value, refers to other objects by reference, and ends with its Link part.
 */
#include "Samples.h"

namespace vyr::fuzz {

using vyrStream::in;
using vyrStream::out;

vyrStream::Storage<Sample> Sample::s_storage{"fuzz::Sample"};
vyrStream::Storage<Link> Link::s_storage{"fuzz::Link"};
vyrStream::Storage<Holder> Holder::s_storage{"fuzz::Holder"};

namespace {

/// More than an archive of the seeds holds, and few enough that a damaged count cannot make an input slow.
constexpr std::uint32_t MAX_ELEMENTS = 64;

/// Writes what Sample::fields() names.
struct Writing {
    vyrStream::OutputArchive& archive;

    template <typename T>
    void attribute(const char* name, const T& field) {
        archive.addAttribute(name, field);
    }
    // Chosen over the template for strings, since a non-template wins an equal match. The text
    // goes out as a C string, so it ends at its first null character.
    void attribute(const char* name, const std::string& field) { archive.addAttribute(name, field.c_str()); }
    template <typename T>
    void value(const char* name, const T& field) {
        archive << out(name, field);
    }
};

/// Reads what Sample::fields() names, in the same order.
struct Reading {
    vyrStream::InputArchive& archive;

    template <typename T>
    void attribute(const char* name, T& field) {
        archive.getAttribute(name, field);
    }
    template <typename T>
    void value(const char* name, T& field) {
        archive >> in(name, field);
    }
};

} // namespace

// One list for both directions, so that what is read back is what was written.
template <typename Self, typename Direction>
void Sample::fields(Self& self, Direction direction) {
    // Self is const Sample when storing and Sample when restoring, so the same line either reads a
    // field or fills it. Both directions open and close the section at the same places.
    direction.archive.beginSection("Attributes");
    direction.attribute("level", self.level);
    direction.attribute("mask", self.mask);
    direction.attribute("count", self.count);
    direction.attribute("id", self.id);
    direction.attribute("stamp", self.stamp);
    direction.attribute("port", self.port);
    direction.attribute("mark", self.mark);
    direction.attribute("label", self.label);
    direction.attribute("visible", self.visible);
    direction.attribute("weight", self.weight);
    direction.attribute("ratio", self.ratio);
    direction.archive.endSection("Attributes");

    direction.value("flag", self.flag);
    direction.value("letter", self.letter);
    direction.value("small", self.small);
    direction.value("byte", self.byte);
    direction.value("shortNumber", self.shortNumber);
    direction.value("unsignedShort", self.unsignedShort);
    direction.value("number", self.number);
    direction.value("unsignedNumber", self.unsignedNumber);
    direction.value("wide", self.wide);
    direction.value("unsignedWide", self.unsignedWide);
    direction.value("single", self.single);
    direction.value("real", self.real);
    direction.value("text", self.text);
    direction.value("vyrText", self.vyrText);
    direction.value("name", self.name);
    direction.value("plane", self.plane);
    direction.value("planeSingle", self.planeSingle);
    direction.value("range", self.range);
    direction.value("point", self.point);
    direction.value("pointSingle", self.pointSingle);
    direction.value("rotation", self.rotation);
    direction.value("inertia", self.inertia);
    direction.value("turn", self.turn);
    direction.value("turnSingle", self.turnSingle);
    direction.value("pose", self.pose);
    direction.value("poseSingle", self.poseSingle);
}

void Sample::store(vyrStream::OutputArchive& archive) const {
    fields(*this, Writing{archive});
}

void Sample::restore(vyrStream::InputArchive& archive) {
    fields(*this, Reading{archive});
}

void Link::store(vyrStream::OutputArchive& archive) const {
    archive << out("value", value);
    archive.writeObjectByRef(next);
}

void Link::restore(vyrStream::InputArchive& archive) {
    archive >> in("value", value);
    next = archive.readObjectByRef();
}

void Holder::store(vyrStream::OutputArchive& archive) const {
    archive.writeObjectByVal(member);
    // The count goes ahead of the elements because restore() needs it to know how many references
    // to read.
    archive << out("numChildren", static_cast<std::uint32_t>(children.size()));
    for (const ref_ptr<Holder>& child : children)
        archive.write(child.get(), vyrStream::STORE_BY_REFERENCE);
    archive << out("numLinks", static_cast<std::uint32_t>(links.size()));
    for (const Serializable* link : links)
        archive.writeObjectByRef(link);
    // The qualified name calls the base version directly; an unqualified store() would be this
    // method again and never end.
    Link::store(archive);
}

void Holder::restore(vyrStream::InputArchive& archive) {
    archive.readVal(member, vyrStream::STORE_BY_VALUE);

    // Starting from 0 means that a read which leaves the count untouched restores no children.
    std::uint32_t numChildren = 0;
    archive >> in("numChildren", numChildren);
    children.clear();
    // The count comes from the input and is not trusted: a value of 4000000000 still makes at most
    // 64 passes, and the end of the data stops the loop sooner.
    for (std::uint32_t i = 0; i < numChildren && i < MAX_ELEMENTS && !archive.eof(); ++i) {
        // Only an object that the archive made, and that is complete, may be counted: a holder that is still being
        // restored may be this one or one that holds it.
        auto* child = dynamic_cast<Holder*>(archive.readObjectByRef());
        // The cast gives null for a null reference or an object of another type, and such entries
        // are dropped, so there may be fewer children than the count said. A ref_ptr shares
        // ownership, which suits only objects on the heap.
        if (child && child->isDynamicallyAllocated() && child->isComplete)
            children.emplace_back(child);
    }

    std::uint32_t numLinks = 0;
    archive >> in("numLinks", numLinks);
    links.clear();
    // Links are plain pointers that own nothing, so each result is kept as it comes, without the
    // checks that children need.
    for (std::uint32_t i = 0; i < numLinks && i < MAX_ELEMENTS && !archive.eof(); ++i)
        links.push_back(archive.readObjectByRef());
    Link::restore(archive);
    // Set last, so that a holder restored for the first time is refused as a child while its own
    // children and links are still being read.
    isComplete = true;
}

} // namespace vyr::fuzz
