#pragma once
// Program start-up: the program-wide values, then every window in the fixed order.
#include "core/settings/program_data_check.h"

#include <string>
#include <vector>

class QWidget;

namespace kentra::ui {

// Opens the registry key, resolves the program directory (from the executable's folder) and
// registers the font substitutions. Returns the program directory.
std::string initProgram(const std::string& exeDir);

// What start-up found missing or damaged (settings files set aside by initProgram, language
// files, colour libraries, a read-only program directory), and one message telling the user;
// false when there is nothing to tell.
std::vector<ProgramDataNote> programDataNotes();
bool reportProgramData(QWidget* parent);

// Creates the windows that exist, in the fixed start-up order (main window first); later windows
// may read the main window's document while they are created.
void createWindows();
// Destroys them in reverse order; the main window writes its machine settings back.
void destroyWindows();

} // namespace kentra::ui
