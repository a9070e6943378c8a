#pragma once
// Names for enum fields: specialise EnumNames<E> with a static `names` array in value order.
//
//   template <> struct EnumNames<LightKind> { static constexpr const char* names[] = {"Directional", "Point"}; };

namespace sr {

template <class E>
struct EnumNames;

}  // namespace sr
