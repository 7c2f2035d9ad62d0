#include "net/RpcTable.h"

namespace net {

RpcTable::RpcTable(std::string_view className, const RpcTable* base, std::initializer_list<RpcDecl> calls)
    : className_(className), base_(base), calls_(calls) {
    // The id hashes "Class::Name", so classes may reuse a call's name.
    const uint32_t prefix = Hash32("::", Hash32(className));
    for (RpcDecl& d : calls_) d.id = Hash32(d.name, prefix);
}

const RpcDecl* RpcTable::FindByName(uint32_t nameHash) const {
    for (const RpcDecl& d : calls_)
        if (d.nameHash == nameHash) return &d;
    return base_ ? base_->FindByName(nameHash) : nullptr;
}

const RpcDecl* RpcTable::FindById(uint32_t id) const {
    for (const RpcDecl& d : calls_)
        if (d.id == id) return &d;
    return base_ ? base_->FindById(id) : nullptr;
}

}  // namespace net
