#include <vyrNet/Library.h>
#include <vyrNet/NetError.h>

#include "platform/Sockets.h"
#include "vyr/InstanceSlot.h"

namespace vyrNet {

namespace {

constinit vyr::InstanceSlot<Library> s_instance;

} // namespace

Library* Library::instance() {
    return s_instance.get([] { return new Library; });
}

IPAddress Library::getHostByName(const vyr::VyrString& name, std::uint16_t port) {
    const auto host = vyr::platform::resolveHost(name.c_str());
    if (!host)
        throw NetError("Sockets::GetHostByName(): gethostbyname() failed");
    return {*host, port};
}

Library::~Library() {
    s_instance.forget(this);
}

void Library::shutdown() {
    s_instance.forget(this);
}

std::string Library::getClassName() const {
    return classNameOf(__PRETTY_FUNCTION__);
}

} // namespace vyrNet
