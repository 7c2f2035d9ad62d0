/*
 * Builds a fixed tree of boxes, files point indices in its leaves and gathers the indices whose
 * leaf boxes meet a camera's frustum. The constructor builds the levels recursively, FindLeaf
 * fills the leaves, and ClearEmpty prunes what stayed empty. Filing has to come before pruning,
 * because a point inside a removed branch finds no leaf. The retrieving methods append to the
 * caller's vectors without clearing them.
 */
#include "game/grass/CullingTreeNode.h"

using engine::Bounds;
using engine::Vector3;

CullingTreeNode::CullingTreeNode(const Bounds& bounds, int depth) : m_bounds(bounds) {
    if (depth <= 0) return;
    const bool splitHeight = depth % 2 != 0;
    const Vector3 s = bounds.size();
    const Vector3 c = bounds.center;
    // A child's centre lies a quarter of the parent's size from the parent's centre: a width of 8
    // gives children 4 wide, centred at -2 and +2. A root of depth 2 gets 4 children with 8 leaves
    // each, 32 leaves in total.
    const Vector3 childSize{s.x * 0.5f, splitHeight ? s.y * 0.5f : s.y, s.z * 0.5f};
    const float dx = s.x * 0.25f, dz = s.z * 0.25f;
    // Within a layer: (-x, -z), (+x, +z), (-x, +z), (+x, -z). The order decides which child gets a
    // point on a shared face.
    const float layerX[4] = {-dx, dx, -dx, dx};
    const float layerZ[4] = {-dz, dz, dz, -dz};
    const int layers = splitHeight ? 2 : 1;
    children.reserve(static_cast<size_t>(layers) * 4);
    for (int layer = 0; layer < layers; ++layer) {
        const float y = splitHeight ? (layer == 0 ? c.y - s.y * 0.25f : c.y + s.y * 0.25f) : c.y;
        for (int i = 0; i < 4; ++i)
            children.emplace_back(Bounds({c.x + layerX[i], y, c.z + layerZ[i]}, childSize), depth - 1);
    }
}

bool CullingTreeNode::FindLeaf(const Vector3& point, int32_t index) {
    if (!m_bounds.Contains(point)) return false;
    if (children.empty()) {
        grassIDHeld.push_back(index);
        return true;
    }
    for (CullingTreeNode& child : children)
        if (child.FindLeaf(point, index)) return true;
    return false;
}

void CullingTreeNode::RetrieveLeaves(const engine::FrustumPlanes& planes, std::vector<Bounds>& boxes,
                                     std::vector<int32_t>& indices) const {
    if (!engine::TestPlanesAABB(planes, m_bounds)) return;
    if (!children.empty()) {
        for (const CullingTreeNode& child : children) child.RetrieveLeaves(planes, boxes, indices);
        return;
    }
    if (grassIDHeld.empty()) return;
    boxes.push_back(m_bounds);
    indices.insert(indices.end(), grassIDHeld.begin(), grassIDHeld.end());
}

void CullingTreeNode::RetrieveAllLeaves(std::vector<const CullingTreeNode*>& leaves) const {
    if (children.empty()) {
        leaves.push_back(this);
        return;
    }
    for (const CullingTreeNode& child : children) child.RetrieveAllLeaves(leaves);
}

bool CullingTreeNode::ClearEmpty() {
    // Runs backwards, so erasing a child does not shift those still to be checked. Erasing moves
    // later siblings, so node pointers taken before pruning no longer hold.
    for (size_t i = children.size(); i-- > 0;)
        if (children[i].ClearEmpty()) children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
    return grassIDHeld.empty() && children.empty();
}
