#pragma once
// Something that can be built into the world: a template loaded from content, or code.

#include <memory>
#include <string>

namespace sr {

class World;
class Transform;
class GameObject;

class Prefab {
public:
    virtual ~Prefab() = default;
    virtual const std::string& name() const = 0;
    // Builds the object tree under `parent`. Called inside a creation batch: awake and onEnable
    // of the new components run when the outermost batch ends.
    virtual GameObject* build(World& world, Transform* parent) const = 0;
};
using PrefabRef = std::shared_ptr<const Prefab>;

}  // namespace sr
