#pragma once
// Curves and gradients are data now: include engine/data/curve.h. Kept for code written before.
#include "engine/data/curve.h"
