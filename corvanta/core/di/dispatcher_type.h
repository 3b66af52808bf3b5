#pragma once
// Names the three dispatcher definitions; an entry's qualifier is its name in lower case.
#include <array>
#include <string>
#include <string_view>

namespace corvanta {

enum class DispatcherType { IO, MAIN, DEFAULT };

// Declaration order.
inline constexpr std::array<DispatcherType, 3> kDispatcherTypes = {
    DispatcherType::IO, DispatcherType::MAIN, DispatcherType::DEFAULT};

std::string_view nameOf(DispatcherType type) noexcept;
inline int ordinalOf(DispatcherType type) noexcept { return static_cast<int>(type); }
// "io", "main", "default": the entry's name in lower case, a new string at each call.
std::string qualifierOf(DispatcherType type);

}  // namespace corvanta
