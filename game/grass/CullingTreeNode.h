#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/Vector3.h"
#include "engine/physics/Bounds.h"
#include "engine/render/FrustumPlanes.h"

// One node of the fixed spatial tree that files grass points by index, so that the grass renderer
// finds the points in a camera's view by walking a few hundred boxes instead of testing every point.
// Levels alternate from the root down: odd depths split 8 ways (x, y and z halved), even depths
// above 0 split 4 ways (x and z halved, full height); depth 0 or below is a leaf.
class CullingTreeNode {
public:
    engine::Bounds m_bounds;
    std::vector<CullingTreeNode> children;
    std::vector<int32_t> grassIDHeld;

    CullingTreeNode(const engine::Bounds& bounds, int depth);

    // Files the index into the first leaf, in child order, whose box holds the point (faces
    // included). False when none does: the index is then filed nowhere.
    bool FindLeaf(const engine::Vector3& point, int32_t index);
    // Appends the box and the indices (in filing order) of every non-empty leaf that is not wholly
    // behind one of the planes.
    void RetrieveLeaves(const engine::FrustumPlanes& planes, std::vector<engine::Bounds>& boxes,
                        std::vector<int32_t>& indices) const;
    // Appends every leaf, depth first in child order.
    void RetrieveAllLeaves(std::vector<const CullingTreeNode*>& leaves) const;
    // Removes empty branches; true when this node holds no index and has no children left.
    bool ClearEmpty();
};
