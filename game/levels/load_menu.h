#pragma once
// The boot scene's loader: a second after the first frame it loads the scene of the saved level,
// the last scene (the generated level) for any level beyond it.

#include "engine/core/component.h"

namespace sr {

class TypeRegistry;

class LoadMenu : public Component {
public:
    void start() override;
    void LoadCurrentLevel();
    void ClearPrefs();
    unsigned frameCallbacks() const override { return 0; }
    static void reflect(TypeRegistry& registry);
};

}  // namespace sr
