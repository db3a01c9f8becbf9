#pragma once

#include <vyr/math/Vec.h>
#include <vyr/value/Value.h>
#include <vyrData/Buffer.h>
#include <vyrNet/HostDevice.h>
#include <vyrNet/RemoteDevice.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What a peer finds on this side: a host device and a few things to mirror. The peer fuzzer and the program that
// writes its seeds share it, so that the seeds bind what the fuzzer has.
namespace vyr::fuzz {

/// In the input of the peer fuzzer, what follows this is sent by a second peer.
constexpr std::string_view SECOND_PEER = "~~second peer~~";

/// Listens on a port of loopback that the system chose.
class FuzzHost : public HostDevice {
public:
    FuzzHost() : HostDevice("FuzzHost", 0) { acceptConnection(); }

    [[nodiscard]] std::uint16_t port() const { return getServerSocket()->adr().port(); }

    /// The devices of the peers that are connected, in the order they came.
    [[nodiscard]] std::vector<vyrNet::Device*> peers() const;

    /// The first of them, or null.
    [[nodiscard]] vyrNet::Device* peer() const;

protected:
    ~FuzzHost() override = default;
};

/// The component "Fuzz" under the system root. A peer may bind "Fuzz.rows" (Real, 64 bit), "Fuzz.speed" (Real),
/// "Fuzz.count" (Int), "Fuzz.position" (Vec3), and is refused "Fuzz.label" (String) and "Fuzz.entities" (EntityPtr).
/// This side binds "Fuzz.mirror" (Real, 32 bit) to the peer's "Peer.rows", and "Fuzz.heading" to "Peer.heading".
class PeerFixture {
public:
    PeerFixture();
    ~PeerFixture();
    PeerFixture(const PeerFixture&) = delete;
    PeerFixture& operator=(const PeerFixture&) = delete;

    /// Asks the peer for what this side mirrors.
    void bindFrom(vyrNet::Device* device);

    /// Puts back the contents that a peer may have changed.
    void reset();

private:
    ref_ptr<Component> m_place;
    vyrData::Buffer* m_rows;
    vyrData::Buffer* m_mirror;
    Value<double>* m_speed;
    Value<int>* m_count;
    Value<Vec3>* m_position;
    Value<double>* m_heading;
};

} // namespace vyr::fuzz
