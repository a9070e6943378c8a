#pragma once
// One step of the finish staircase: the gem multiplier a win above it awards.

#include "engine/core/component.h"

namespace sr {

class TypeRegistry;

class FinishStep : public Component {
public:
    int Multiplier = 1;
    unsigned frameCallbacks() const override { return 0; }
    static void reflect(TypeRegistry& registry);
};

}  // namespace sr
