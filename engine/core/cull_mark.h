#pragma once
// What the view culling (engine/render/view_culling.h) keeps on each component it looks at: where
// its own record of the component is, so that switching the component off finds it at once.

#include <cstdint>

namespace sr {

struct CullMark {
    uint32_t entry = 0;  // the culling's record of it, plus one (0: none)
};

}  // namespace sr
