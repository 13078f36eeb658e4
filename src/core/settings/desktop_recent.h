#pragma once
// The desktop's list of recently used files (recently-used.xbel, shared by every program of the
// session), so that designs opened or saved here show up in file choosers and launchers.
#include "core/settings/user_folders.h"

#include <ctime>
#include <string>

namespace kentra {

// $XDG_DATA_HOME/recently-used.xbel; empty when there is no data folder.
std::string desktopRecentFilesPath(const EnvLookup& env);

// "file://" and the absolute path, bytes outside the safe set percent-encoded.
std::string fileUri(const std::string& absolutePath);

struct RecentFileEntry {
    std::string uri;
    std::string mimeType;
    std::string appName; // the program as the list names it
    std::string appExec; // its command, e.g. "'kentra %f'"
    std::time_t when = 0;
};

// Adds the entry to the list's text, or refreshes the entry of the same address (its times, and
// this program's use count). An empty text starts a new list. False, text unchanged, when the
// text is not a list this can edit without losing anything of it.
bool addRecentEntry(std::string& xbel, const RecentFileEntry& entry);

// Reads the list file, adds the entry and saves the list atomically. A missing file is created;
// a file that cannot be read or edited safely is left alone (false).
bool registerRecentFile(const std::string& xbelPath, const RecentFileEntry& entry);

} // namespace kentra
