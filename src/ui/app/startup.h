#pragma once
// Program start-up: the program-wide values, then every window in the fixed order.
#include <string>

namespace kentra::ui {

// Opens the registry key, resolves the program directory (from the executable's folder) and
// registers the font substitutions. Returns the program directory.
std::string initProgram(const std::string& exeDir);

// Creates the windows that exist, in the fixed start-up order (main window first); later windows
// may read the main window's document while they are created.
void createWindows();
// Destroys them in reverse order; the main window writes its machine settings back.
void destroyWindows();

} // namespace kentra::ui
