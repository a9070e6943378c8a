#pragma once
// Draws one built-in mesh with a shared material at the object's transform.

#include "engine/core/component.h"
#include "engine/data/enum_names.h"
#include "engine/render/material.h"
#include "engine/render/render_list.h"

namespace sr {

template <>
struct EnumNames<render::BuiltinMesh> {
    static constexpr const char* names[] = {"Cube", "Plane", "Sphere", "Capsule", "Cylinder", "Octahedron", "Flag", "Quad"};
};

class MeshRenderer : public Component {
public:
    render::BuiltinMesh mesh = render::BuiltinMesh::Cube;
    MaterialPtr material;  // shared: changing it changes every renderer that names it

    Material* sharedMaterial() const { return material.get(); }
    void setSharedMaterial(MaterialPtr m) { material = std::move(m); }

    unsigned frameCallbacks() const override { return 0; }
    static void reflect(TypeRegistry& r);
};

}  // namespace sr
