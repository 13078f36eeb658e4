#pragma once
#include <string>

namespace kentra::cli {

// The program directory, found as the desktop program finds it.
std::string programDirectory();

} // namespace kentra::cli
