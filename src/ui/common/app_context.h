#pragma once
// Program-wide values set during start-up and read by every window: the program directory, the
// emulated registry key, the language with its "Common" and "Message" tables, the font names.
#include "core/document/bar_naming.h"
#include "core/settings/registry.h"
#include "core/settings/string_table.h"

#include <QString>
#include <string>

namespace kentra::ui {

struct AppContext {
    std::string programDir;
    Registry registry;
    std::string language = "English";
    QString defaultFontName;
    QString interfaceFontName;
    TStringTable common;
    TStringTable message;
};

// The one context of the running program.
AppContext& app();

// Path of a file in the program directory.
std::string programFile(const std::string& name);

// An entry of a loaded table, decoded for display.
QString tableText(const TStringTable& table, int index);
QString commonText(int index);
QString messageText(int index);

// "Layer k" in the program's language, or "GB k".
QString barName(int k, BarNaming naming);

// Loads a window's own section of the language file.
TStringTable loadTable(const std::string& section);

} // namespace kentra::ui
