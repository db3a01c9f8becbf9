// Loads the input as a description file, through the loading path that applications take, once with Errors thrown
// and once with them turned off.

#include <vyr/Notify.h>
#include <vyr/device/CpuDevice.h>
#include <vyr/object/Component.h>
#include <vyr/object/Model.h>
#include <vyr/object/Namespace.h>
#include <vyrIO/Environment.h>

#include "Quiet.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using vyr::Object;
using vyr::ref_ptr;

/// Where the input is written, in a folder of the fuzzer's own that is searched first for descriptions and plug-ins.
std::string s_file;

/// What a load adds to a tree: the objects are taken off again afterwards, so that no input sees what another made.
class TreeSnapshot {
public:
    explicit TreeSnapshot(vyr::Component* tree)
        : m_tree(tree), m_children(tree->getObjects().begin(), tree->getObjects().end()) {}

    ~TreeSnapshot() {
        for (const ref_ptr<Object>& child : vyr::Component::ObjectList(m_tree->getObjects())) {
            if (std::find(m_children.begin(), m_children.end(), child) == m_children.end())
                m_tree->removeObject(child.get());
        }
    }

    TreeSnapshot(const TreeSnapshot&) = delete;
    TreeSnapshot& operator=(const TreeSnapshot&) = delete;

private:
    vyr::Component* m_tree;
    std::vector<ref_ptr<Object>> m_children;
};

void load(bool throwOnError) {
    vyr::Notify::instance()->setThrowOnError(throwOnError);
    // Models from descriptions and entities register below the model root, the rest below the system root.
    const TreeSnapshot models(vyr::Model::root());
    const TreeSnapshot objects(vyr::root());
    try {
        vyr::VectorPOD<Object*> loaded;
        Object::load(s_file, vyr::CpuDevice::instance(), loaded);
        for (Object* object : loaded)
            const ref_ptr<Object> discarded = object;
    } catch (const std::exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    vyr::fuzz::startQuietly();
    std::string folder = (std::filesystem::temp_directory_path() / "vyrFuzzDescription.XXXXXX").string();
    if (!mkdtemp(folder.data()))
        std::abort();
    std::filesystem::create_directories(folder + "/plugins/Fuzz");
    s_file = folder + "/plugins/Fuzz/Input.vyrComponent";
    static const struct Cleanup {
        std::string folder;
        ~Cleanup() { std::filesystem::remove_all(folder); }
    } s_cleanup{folder};

    // A relative name is looked for in the current folder first.
    std::filesystem::current_path(folder);
    vyrIO::Environment::instance()
        ->getFilePath(vyrIO::Environment::PLUGIN)
        .getFilePathList()
        .push_front(folder + "/plugins");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::ofstream(s_file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    load(true);
    load(false);
    vyr::Notify::instance()->setThrowOnError(true);
    return 0;
}
