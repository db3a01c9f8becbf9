#include "vyrData/format/BuiltinFormats.h"

#include <vyr/Barrier.h>
#include <vyr/Block.h>
#include <vyr/Condition.h>
#include <vyr/Immortal.h>
#include <vyr/Mutex.h>

#include <vector>

namespace vyrData::builtin {

using vyr::VyrString;

void keep(std::unique_ptr<const AbstractFormat> format) {
    static vyr::Immortal<std::vector<std::unique_ptr<const AbstractFormat>>> s_formats;
    s_formats->push_back(std::move(format));
}

const TextFormat* addTextFormat(const VyrString& type, const char* name) {
    return addFormat<VyrString>(type, name, nullptr, false);
}

namespace {

template <typename T>
const Format<T>* addDefaultFormat(const char* type) {
    return addFormat<T>(type, "default", nullptr, true);
}

void addStringFormats() {
    const TextFormat* string = addDefaultFormat<VyrString>("String");
    addBothWays(string, addTextFormat("String"), [](VyrString& target, const VyrString& source) { target = source; });

    const auto* name = addDefaultFormat<vyr::Name>("Name");
    for (const TextFormat* textFormat : {addTextFormat("Name"), string}) {
        addTransformer(name, textFormat, CAST);
        addTransformer(textFormat, name, [](VyrString& text, const vyr::Name& source) { text = source.str(); });
    }
}

void addPointerFormats() {
    // The C library writes null as "(nil)", which a description could not hold as a literal.
    const auto print = [](VyrString& text, const void* address) {
        text = address ? VyrString::format("%p", address) : "0x0";
    };

    const auto* pointer = addFormat<void*>("Pointer", "64bit", Swap64Function, true);
    const TextFormat* ascii = addTextFormat("Pointer");
    addTransformer(ascii, pointer, print);

    // An address that comes from a text means nothing in this process.
    addTransformer(pointer, ascii, [](void*& address, const VyrString& /*text*/) { address = nullptr; });

    const auto* objectPointer = addFormat<vyr::Object*>("ObjectPointer", "64bit", Swap64Function, true);
    addTransformer(addTextFormat("ObjectPointer"), objectPointer, print);
}

void addLockFormats() {
    addDefaultFormat<vyr::Mutex>("Mutex");
    addDefaultFormat<vyr::Condition>("Condition");
    addDefaultFormat<vyr::Block>("Block");
    addDefaultFormat<vyr::Barrier>("Barrier");
}

/// One routine for them all, so that a family finds those before it and the types get the same ids in every build.
bool addBuiltinFormats() {
    static_cast<void>(AbstractFormat::Auto());
    static_cast<void>(AbstractFormat::Void());
    addScalarFormats();
    addVectorFormats();
    addGeometryFormats();
    addMatrixFormats();
    addStringFormats();
    addPointerFormats();
    addLockFormats();
    return true;
}

[[maybe_unused]] const bool s_areAdded = addBuiltinFormats();

} // namespace
} // namespace vyrData::builtin
