#pragma once

#include <vyr/Singleton.h>
#include <vyr/VyrString.h>
#include <vyrNet/IPAddress.h>

#include <cstdint>

namespace vyrNet {

/// The socket layer as a process-wide service, made by the first socket.
///
/// Linux sockets need no start-up or clean-up of their own, so the service holds no state: sockets go on working
/// after shutdown(), and the next instance() makes a new one.
class VYR_EXPORT Library : public vyr::Singleton {
public:
    static Library* instance();

    /// A dotted address or a host name, with the port copied. Throws NetError when the name cannot be resolved.
    [[nodiscard]] static IPAddress getHostByName(const vyr::VyrString& name, std::uint16_t port);

    void shutdown() override;
    [[nodiscard]] std::string getClassName() const override;

private:
    Library() = default;
    ~Library() override;
};

} // namespace vyrNet
