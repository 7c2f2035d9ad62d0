#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "net/Codec.h"
#include "net/NetTypes.h"
#include "net/Wire.h"

namespace net {

class NetworkBehaviour;

// Extra parameters of a remote call. Declare a parameter of this type (any position) to address a
// call declared Target::SpecifiedInParams (Send.TargetClientIds) or to learn on the receiver who sent
// it (Receive.SenderClientId: the original sender, also when the host forwarded the call). It is not
// part of the payload.
struct RpcParams {
    struct SendParams {
        std::vector<ClientId> TargetClientIds;
    } Send;
    struct ReceiveParams {
        ClientId SenderClientId = 0;
    } Receive;

    static RpcParams To(ClientId clientId) {
        RpcParams p;
        p.Send.TargetClientIds.push_back(clientId);
        return p;
    }
    static RpcParams To(std::vector<ClientId> clientIds) {
        RpcParams p;
        p.Send.TargetClientIds = std::move(clientIds);
        return p;
    }
};

// Decodes a call's parameters and runs the member function on `self`; false on a malformed payload.
using RpcInvoker = bool (*)(NetworkBehaviour& self, Reader& args, const RpcParams& params);

namespace detail {
template <class M>
struct RpcMethodInfo;
template <class C, class... A>
struct RpcMethodInfo<void (C::*)(A...)> {
    using Class = C;
    using Args = std::tuple<std::decay_t<A>...>;
    static constexpr size_t arity = sizeof...(A);
    static constexpr bool noOutParams =
        ((!std::is_lvalue_reference_v<A> || std::is_const_v<std::remove_reference_t<A>>)&&...);
};
}  // namespace detail

// One remote call of a class: its name, where it runs, who may send it, how it travels.
struct RpcDecl {
    std::string_view name;
    uint32_t nameHash = 0;  // Hash32(name)
    uint32_t id = 0;        // the call's position in its class's table: its id on the wire
    Target target = Target::Server;
    From from = From::Anyone;
    Delivery delivery = Delivery::Reliable;
    RpcInvoker invoke = nullptr;

    template <auto Method>
    static RpcDecl Make(std::string_view name, Target target, From from,
                        Delivery delivery = Delivery::Reliable);
};

// The remote calls of one class, declared in one place (NET_RPC_TABLE). A class may extend the
// table of a base class (NET_RPC_TABLE_WITH_BASE): its own calls come first, then the base's, so a
// name lookup finds the class's call first. A call's id is its position in the table of the object's
// class, one byte on the wire for tables of up to 64 calls.
class RpcTable {
public:
    RpcTable(std::string_view className, const RpcTable* base, std::initializer_list<RpcDecl> calls);
    RpcTable(const RpcTable&) = delete;
    RpcTable& operator=(const RpcTable&) = delete;

    std::string_view className() const { return className_; }
    const RpcDecl* FindByName(uint32_t nameHash) const;
    const RpcDecl* FindById(uint32_t id) const { return id < calls_.size() ? &calls_[id] : nullptr; }
    size_t size() const { return calls_.size(); }

private:
    std::string_view className_;
    std::vector<RpcDecl> calls_;  // the class's own, then its base's
};

namespace detail {

inline bool DecodeRpcArg(Reader&, const RpcParams& received, RpcParams& out) {
    out = received;
    return true;
}
template <class T>
bool DecodeRpcArg(Reader& reader, const RpcParams&, T& out) {
    static_assert(Encodable<T>, "remote call parameter type has no net::Codec");
    return Codec<T>::Read(reader, out);
}

template <class A>
void FindRpcParams(const A& arg, const RpcParams*& params) {
    if constexpr (std::is_same_v<std::remove_cvref_t<A>, RpcParams>) params = &arg;
}

template <class P, class A>
void EncodeRpcArg(Writer& writer, const A& arg) {
    if constexpr (std::is_same_v<P, RpcParams>) {
        static_assert(std::is_same_v<A, RpcParams>, "pass RpcParams as it is");
    } else {
        static_assert(Encodable<P>, "remote call parameter type has no net::Codec");
        const P& value = arg;  // converts (e.g. a literal to the declared integer type) when needed
        Codec<P>::Write(writer, value);
    }
}

template <class P, class A>
decltype(auto) LocalRpcArg(A& arg, RpcParams& local) {
    if constexpr (std::is_same_v<P, RpcParams>)
        return static_cast<RpcParams&>(local);
    else
        return static_cast<A&>(arg);
}

template <auto Method>
bool InvokeRpc(NetworkBehaviour& self, Reader& reader, const RpcParams& params) {
    using Info = RpcMethodInfo<decltype(Method)>;
    typename Info::Args args{};
    bool ok = std::apply([&](auto&... a) { return (DecodeRpcArg(reader, params, a) && ...); }, args);
    if (!ok || !reader.AtEnd()) return false;
    auto& target = static_cast<typename Info::Class&>(self);
    std::apply([&](auto&... a) { (target.*Method)(a...); }, args);
    return true;
}

}  // namespace detail

template <auto Method>
RpcDecl RpcDecl::Make(std::string_view name, Target target, From from, Delivery delivery) {
    using Info = detail::RpcMethodInfo<decltype(Method)>;
    static_assert(Info::noOutParams, "remote call parameters are values or const references");
    RpcDecl d;
    d.name = name;
    d.nameHash = Hash32(name);
    d.target = target;
    d.from = from;
    d.delivery = delivery;
    d.invoke = &detail::InvokeRpc<Method>;
    return d;
}

}  // namespace net

// Declares the remote calls of a NetworkBehaviour subclass, in its public section:
//
//     NET_RPC_TABLE(PlayerDataHandler,
//                   NET_RPC(AddPlayerDataRpc, net::Target::Server, net::From::Anyone),
//                   NET_RPC(BallCollideRpc, net::Target::Everyone, net::From::Server,
//                           net::Delivery::Unreliable))
//
// Each call is a member function returning void whose body starts with NET_RPC_SEND, which sends the
// call when game code calls it and lets the body run where the call is delivered:
//
//     void AddPlayerDataRpc(const PlayerData& data, net::RpcParams params = {}) {
//         NET_RPC_SEND(AddPlayerDataRpc, data, params);
//         ... runs on the targets; params.Receive.SenderClientId is the sender ...
//     }
#define NET_RPC(Method, ...) ::net::RpcDecl::Make<&NetRpcSelf::Method>(#Method, __VA_ARGS__)

#define NET_RPC_TABLE(Class, ...)                                           \
public:                                                                     \
    static const ::net::RpcTable& StaticRpcTable() {                        \
        using NetRpcSelf = Class;                                           \
        static const ::net::RpcTable table(#Class, nullptr, {__VA_ARGS__}); \
        return table;                                                       \
    }                                                                       \
    const ::net::RpcTable* GetRpcTable() const override {                   \
        return &StaticRpcTable();                                           \
    }

#define NET_RPC_TABLE_WITH_BASE(Class, Base, ...)                                           \
public:                                                                                     \
    static const ::net::RpcTable& StaticRpcTable() {                                        \
        using NetRpcSelf = Class;                                                           \
        static const ::net::RpcTable table(#Class, &Base::StaticRpcTable(), {__VA_ARGS__}); \
        return table;                                                                       \
    }                                                                                       \
    const ::net::RpcTable* GetRpcTable() const override {                                   \
        return &StaticRpcTable();                                                           \
    }

// First statement of a remote call's body: pass every parameter of the call, in order.
#define NET_RPC_SEND(Method, ...)                                                      \
    do {                                                                               \
        if (this->template RpcSendOrRun<&std::remove_cvref_t<decltype(*this)>::Method, \
                                        ::net::Hash32(#Method)>(__VA_ARGS__))          \
            return;                                                                    \
    } while (0)
