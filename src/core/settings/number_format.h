#pragma once
// The program's one way of showing a decimal number.
#include <string>

namespace kentra {

// Rounds value·10^decimals + 0.5 toward zero to an integer n and prints n·10^-decimals in the
// shortest form: 20.0 -> "20", 20.287 with 2 -> "20.29", 0.5 with 0 -> "1". Negative values follow
// the same rule (-1.235 with 2 -> "-1.23", -0.5 with 0 -> "0"). Decimals are taken within 0..9.
std::string numberText(double value, int decimals);

} // namespace kentra
