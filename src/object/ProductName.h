#pragma once

namespace pallvenor
{
/** The product's name, which is also the tag of its state element. */
inline constexpr const char* productName = "Pallvenor";
} // namespace pallvenor
