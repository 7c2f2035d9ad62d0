#pragma once

#include <memory>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

// Whether a renderer casts shadows and whether it is drawn itself. ShadowsOnly draws only its
// shadow (the own body seen from inside in first person).
enum class ShadowCastingMode { Off, On, TwoSided, ShadowsOnly };

// Something the back end draws for its object: enabled shows it, disabled hides it (the object's
// active state hides it as well). It owns one Material per slot, in slot order.
class Renderer : public Behaviour {
public:
    // The shape drawn, each of its materials over the whole mesh (one slot draws it once). Null draws
    // nothing, except that a skinned renderer without one draws a character's stand-in body (the
    // built-in capsule standing on its origin, 2 units tall). Share one mesh between renderers
    // (Meshes::Of for primitives) so they draw together.
    std::shared_ptr<Mesh> mesh;
    std::vector<Material> materials;
    ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
    bool receiveShadows = true;

    // The first slot's material, or null without slots.
    Material* material() { return materials.empty() ? nullptr : &materials.front(); }
    const Material* material() const { return materials.empty() ? nullptr : &materials.front(); }

    // Drawn and seen by some camera in the last frame the back end drew. Without a back end nothing is
    // culled: the model counts a renderer visible exactly while it is shown.
    bool isVisible() const;
    // The back end reports what its cameras saw.
    void SetVisibleByBackEnd(bool visible) {
        backEndVisibility_ = visible;
        hasBackEnd_ = true;
    }

private:
    bool backEndVisibility_ = true;
    bool hasBackEnd_ = false;
};

// A static mesh.
class MeshRenderer : public Renderer {};

// A mesh bent by the bones of an animated rig (a character's body).
class SkinnedMeshRenderer : public Renderer {};

}  // namespace engine
