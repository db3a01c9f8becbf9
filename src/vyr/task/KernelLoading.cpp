#include <vyr/Immortal.h>
#include <vyr/device/CpuDevice.h>
#include <vyr/object/Model.h>
#include <vyr/object/XmlError.h>
#include <vyr/object/XmlLoaderRegistrator.h>
#include <vyr/task/CpuKernel.h>
#include <vyr/task/KernelGroup.h>
#include <vyrGL/Device.h>
#include <vyrGL/Kernel.h>

#include "vyr/object/Descriptions.h"

#include <iostream>
#include <string_view>

namespace vyr {

namespace {

/// Kernel description files, whose models extend that of Kernel.
class KernelType : public Model::Type {
public:
    KernelType() : Type("Kernel", "vyrKernel") {
        addAlias("Kernel.Scalar");
        addAlias("SolveKernel");
    }

    Model* load(TiXmlElement* element, const Path& /*scope*/) override {
        return loadImplementationModel(element, "Must specify a name for the kernel!", Kernel::ClassModel());
    }
};

Immortal<KernelType> s_kernelType;
const XmlLoaderRegistrator s_kernelLoader("Kernel", &Kernel::load);
const XmlLoaderRegistrator s_groupLoader("KernelGroup", &KernelGroup::load);

} // namespace

Kernel* Kernel::load(TiXmlElement* element, Device* /*device*/) {
    const std::string_view device = requireAttribute(element, "device", "Kernel must specify a device type attribute");
    if (device == "OpenGL")
        return vyrGL::Kernel::load(element, vyrGL::Device::instance());
    if (device == "CPU") {
        const Model* model = vyr::getModel(element);
        VYR_XML_ERROR(element, "Could not locate kernel binary (shared library) for kernel %s",
                      model ? model->getPath().c_str() : "");
    }
    std::cerr << "When loading '" << fileOf(element) << "': Unknown device type \"" << device << '"' << std::endl;
    return nullptr;
}

CpuKernel* CpuKernel::load(TiXmlElement* element, Device* /*device*/) {
    const VyrString path = Model::getPath(element, vyrIO::Environment::PLUGIN);
    ref_ptr<Task> task = Task::load(path, CpuDevice::instance(), "");
    auto* kernel = dynamic_cast<CpuKernel*>(task.get());
    if (!kernel)
        return nullptr;
    const char* dispatch = element->Attribute("dispatch");
    if (dispatch && std::string_view(dispatch) == "serial")
        kernel->setParallelDispatch(false);
    (void)task.release();
    return kernel;
}

KernelGroup* KernelGroup::load(TiXmlElement* element, Device* device) {
    const char* name = requireAttribute(element, "name", "Must specify a name for the kernel group");
    ref_ptr<KernelGroup> group = new KernelGroup(name, device);
    group->configure(element);
    return group.release();
}

} // namespace vyr
