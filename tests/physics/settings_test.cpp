#include "tests/physics/physics_scene.h"
