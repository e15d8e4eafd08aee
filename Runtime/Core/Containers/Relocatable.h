// Whether objects of a type may be moved to another address by copying their bytes. The
// engine's growable arrays use a plain reallocation for such types and move element by
// element for the rest.
#pragma once

#include <type_traits>

namespace core
{
template <typename T>
struct is_trivially_relocatable : std::bool_constant<std::is_trivially_copyable_v<T>>
{
};
template <typename T>
inline constexpr bool is_trivially_relocatable_v = is_trivially_relocatable<T>::value;
} // namespace core
