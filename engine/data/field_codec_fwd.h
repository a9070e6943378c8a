#pragma once
// For a header that declares a FieldCodec<T> of its own: the template and the JSON views, without
// the JSON library. Define the codec's functions in a .cpp that includes field_codec.h.

#include <string>

#include "engine/data/enum_names.h"
#include "engine/data/json_view.h"

namespace sr {

class LoadContext;

template <class T, class = void>
struct FieldCodec;

}  // namespace sr
