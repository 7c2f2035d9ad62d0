#pragma once

#include <cstdint>
#include <string_view>

namespace net {

// A peer's id within one session. The host's own client is 0; the server never hands out an id twice
// while it runs.
using ClientId = uint64_t;
inline constexpr ClientId ServerClientId = 0;

// A spawned object's id within one session, assigned by the server; never reused while it runs.
using ObjectId = uint64_t;

// Who a remote call runs on.
enum class Target : uint8_t {
    Server,             // the server only
    Owner,              // the owner of the object
    NotServer,          // every client except the server (the host's own client is the server)
    Everyone,           // the server and every client
    ClientsAndHost,     // every client, the host's own included (not a dedicated server)
    NotMe,              // everyone except the caller
    SpecifiedInParams,  // the client ids listed in the call's RpcParams
};

// Who may send a remote call. Checked by every receiver against the original sender.
enum class From : uint8_t { Server, Owner, Anyone };

enum class Delivery : uint8_t { Reliable, Unreliable };

enum class ReadPermission : uint8_t { Everyone, Owner };
enum class WritePermission : uint8_t { Server, Owner };

// 32-bit FNV-1a: the stable ids of remote calls, variables and templates are hashes of their names,
// computed the same way on every peer (and at compile time where the name is a literal).
constexpr uint32_t Hash32(std::string_view text, uint32_t seed = 2166136261u) {
    uint32_t h = seed;
    for (char c : text) {
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    return h;
}

}  // namespace net
