#pragma once
// For a header that declares a FieldCodec<T> of its own: the template and the JSON type, without
// the JSON library. Define the codec's functions in a .cpp that includes field_codec.h.

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/data/enum_names.h"

namespace sr {

using json = nlohmann::json;
class LoadContext;

template <class T, class = void>
struct FieldCodec;

}  // namespace sr
