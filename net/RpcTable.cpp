/*
 * Builds a class's call list and looks calls up by name hash; peers must declare calls in the same
 * order, since position is the wire id.
 */
#include "net/RpcTable.h"

namespace net {

RpcTable::RpcTable(std::string_view className, const RpcTable* base, std::initializer_list<RpcDecl> calls)
    : className_(className), calls_(calls) {
    if (base) calls_.insert(calls_.end(), base->calls_.begin(), base->calls_.end());
    // Base entries are renumbered too: after two own calls, the base's call 0 gets id 2.
    for (size_t i = 0; i < calls_.size(); ++i) calls_[i].id = uint32_t(i);
}

const RpcDecl* RpcTable::FindByName(uint32_t nameHash) const {
    for (const RpcDecl& d : calls_)
        if (d.nameHash == nameHash) return &d;
    return nullptr;
}

}  // namespace net
