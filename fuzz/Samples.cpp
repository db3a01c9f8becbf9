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

} // namespace

void Sample::store(vyrStream::OutputArchive& archive) const {
    archive.beginSection("Attributes");
    archive.addAttribute("level", level);
    archive.addAttribute("mask", mask);
    archive.addAttribute("count", count);
    archive.addAttribute("id", id);
    archive.addAttribute("stamp", stamp);
    archive.addAttribute("port", port);
    archive.addAttribute("mark", mark);
    archive.addAttribute("label", label.c_str());
    archive.addAttribute("visible", visible);
    archive.addAttribute("weight", weight);
    archive.addAttribute("ratio", ratio);
    archive.endSection("Attributes");

    archive << out("flag", flag) << out("letter", letter) << out("small", small) << out("byte", byte)
            << out("shortNumber", shortNumber) << out("unsignedShort", unsignedShort) << out("number", number)
            << out("unsignedNumber", unsignedNumber) << out("wide", wide) << out("unsignedWide", unsignedWide)
            << out("single", single) << out("real", real) << out("text", text) << out("vyrText", vyrText)
            << out("name", name) << out("plane", plane) << out("planeSingle", planeSingle) << out("range", range)
            << out("point", point) << out("pointSingle", pointSingle) << out("rotation", rotation)
            << out("inertia", inertia) << out("turn", turn) << out("turnSingle", turnSingle) << out("pose", pose)
            << out("poseSingle", poseSingle);
}

void Sample::restore(vyrStream::InputArchive& archive) {
    archive.beginSection("Attributes");
    archive.getAttribute("level", level);
    archive.getAttribute("mask", mask);
    archive.getAttribute("count", count);
    archive.getAttribute("id", id);
    archive.getAttribute("stamp", stamp);
    archive.getAttribute("port", port);
    archive.getAttribute("mark", mark);
    archive.getAttribute("label", label);
    archive.getAttribute("visible", visible);
    archive.getAttribute("weight", weight);
    archive.getAttribute("ratio", ratio);
    archive.endSection("Attributes");

    archive >> in("flag", flag) >> in("letter", letter) >> in("small", small) >> in("byte", byte) >>
        in("shortNumber", shortNumber) >> in("unsignedShort", unsignedShort) >> in("number", number) >>
        in("unsignedNumber", unsignedNumber) >> in("wide", wide) >> in("unsignedWide", unsignedWide) >>
        in("single", single) >> in("real", real) >> in("text", text) >> in("vyrText", vyrText) >> in("name", name) >>
        in("plane", plane) >> in("planeSingle", planeSingle) >> in("range", range) >> in("point", point) >>
        in("pointSingle", pointSingle) >> in("rotation", rotation) >> in("inertia", inertia) >> in("turn", turn) >>
        in("turnSingle", turnSingle) >> in("pose", pose) >> in("poseSingle", poseSingle);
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
    archive << out("numChildren", static_cast<std::uint32_t>(children.size()));
    for (const ref_ptr<Holder>& child : children)
        archive.write(child.get(), vyrStream::STORE_BY_REFERENCE);
    archive << out("numLinks", static_cast<std::uint32_t>(links.size()));
    for (const Serializable* link : links)
        archive.writeObjectByRef(link);
    Link::store(archive);
}

void Holder::restore(vyrStream::InputArchive& archive) {
    archive.readVal(member, vyrStream::STORE_BY_VALUE);

    std::uint32_t numChildren = 0;
    archive >> in("numChildren", numChildren);
    children.clear();
    for (std::uint32_t i = 0; i < numChildren && i < MAX_ELEMENTS && !archive.eof(); ++i) {
        // Only an object that the archive made, and that is complete, may be counted: a holder that is still being
        // restored may be this one or one that holds it.
        auto* child = dynamic_cast<Holder*>(archive.readObjectByRef());
        if (child && child->isDynamicallyAllocated() && child->isComplete)
            children.emplace_back(child);
    }

    std::uint32_t numLinks = 0;
    archive >> in("numLinks", numLinks);
    links.clear();
    for (std::uint32_t i = 0; i < numLinks && i < MAX_ELEMENTS && !archive.eof(); ++i)
        links.push_back(archive.readObjectByRef());
    Link::restore(archive);
    isComplete = true;
}

} // namespace vyr::fuzz
