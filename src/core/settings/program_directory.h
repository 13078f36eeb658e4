#pragma once
// Where the program's data and settings files live.
#include "core/settings/registry.h"
#include "core/settings/user_folders.h"

#include <functional>
#include <string>

namespace kentra {

// The file whose presence marks a folder as holding the program's data files.
inline constexpr char kDataMarkerFile[] = "English.tdw";

bool holdsDataFiles(const std::string& dir);
// Whether a file can be created in the folder.
bool isWritableFolder(const std::string& dir);

// $XDG_DATA_HOME/kentra (default ~/.local/share/kentra); empty when no data folder can be found.
std::string userProgramDirectory(const EnvLookup& env);

// Copies the folder's files and subfolders into the target, leaving target files that are as new
// as their source or newer (the user's own changes); executables and links are not data and stay
// behind. Returns false when anything could not be copied.
bool seedDataFolder(const std::string& from, const std::string& to);

// The read-only data an installed program comes with, beside its executable's folder (for bin/ that
// is share/kentra/); empty when that folder does not hold the data files.
std::string installedDataDirectory(const std::string& exeDir);

struct ProgramDirectory {
    enum class Source { Registry, Executable, UserFolder, Fallback };
    std::string path;
    Source source = Source::Fallback;
};

// Chooses the program directory:
// 1. the registry's "Common" "Defaultdir" when it is set and holds the data files;
// 2. else the executable's folder when it holds the data files and can be written;
// 3. else the per-user folder, seeded from the executable's folder or else from the installed
//    data, recorded as "Defaultdir";
// 4. when none of these works, the installed data, or else the executable's folder.
// `writable` replaces the writability test (tests run as any user).
ProgramDirectory resolveProgramDirectory(const std::string& exeDir, Registry& registry, const EnvLookup& env,
                                         const std::function<bool(const std::string&)>& writable = {});

} // namespace kentra
