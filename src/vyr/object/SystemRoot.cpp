#include <vyr/Initializer.h>
#include <vyr/Logger.h>
#include <vyr/object/Component.h>
#include <vyrIO/Environment.h>

#include "vyr/object/Descriptions.h"

namespace vyr {

namespace {

constexpr const char* ROOT_FILE = "Root.vyrComponent";

/// Released after the static objects of the program and its plug-ins, and before the singletons.
constinit ref_ptr<Component> s_root;

VyrString findRootFile() {
    using vyrIO::Environment;
    VyrString file = Environment::instance()->findComponent(ROOT_FILE);

    // A search ends in the current folder, but a description can be loaded only from below a plug-in folder.
    if (file.empty() || !searchFolderOf(file, Environment::PLUGIN).empty())
        return file;
    const VyrString installed = Environment::instance()->findComponent(VyrString("Components/vyr/") + ROOT_FILE);
    return installed.empty() ? file : installed;
}

const InitializerRegistrator s_initializer(&loadSystemRoot, 0, __FILE__);

} // namespace

Component* root() {
    return s_root;
}

void loadSystemRoot() {
    const VyrString file = findRootFile();
    if (file.empty())
        VYR_ERROR() << "Unable to load system root using path: '" << ROOT_FILE << "'";

    const ref_ptr<Object> object = Object::load(file.empty() ? ROOT_FILE : file, nullptr);
    s_root = dynamic_cast<Component*>(object.get());
    if (!s_root)
        VYR_ERROR() << "Error initializing system root from path: '" << ROOT_FILE << "'";
}

} // namespace vyr
