#pragma once
// Where the program's data and settings files live.
#include "core/settings/registry.h"
#include "core/settings/user_folders.h"

#include <functional>
#include <string>

namespace kentra {

// The file whose presence marks a folder as holding the program's data files.
inline constexpr char kDataMarkerFile[] = "English.tdw";
// Folders of the program directory: the designs' default home and the upload's output.
inline constexpr char kDesignFolderName[] = "tricot";
inline constexpr char kUploadFolderName[] = "Upload";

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
    enum class Source { Registry, UserFolder, Fallback };
    std::string path;
    Source source = Source::Fallback;
};

// The folder holding the shipped data next to the program: the executable's folder (a build)
// or the installed data (installedDataDirectory). Empty when neither holds the data files.
std::string shippedDataFolder(const std::string& exeDir);

// Chooses the program directory. The build or install folder is never used as such: it may be
// read-only, shared by several users or wiped by a clean build.
// 1. the registry's "Common" "Defaultdir" when it names another folder holding the data files;
// 2. else the per-user folder, brought up to date from the shipped data on every start;
// 3. when no per-user folder can be found or filled, the shipped data folder (or the
//    executable's folder).
ProgramDirectory resolveProgramDirectory(const std::string& exeDir, Registry& registry, const EnvLookup& env);

// The folders and files the program uses, for display ("kentra-cli paths").
struct ProgramPaths {
    std::string programDirectory;
    std::string settingsFile; // Environment.ini
    std::string registryFile;
    std::string designFolder; // where the file manager starts on a fresh installation
    std::string uploadFolder;
};
ProgramPaths programPaths(const std::string& programDir, const Registry& registry);

} // namespace kentra
