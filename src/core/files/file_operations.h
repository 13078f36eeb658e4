#pragma once
// The file manager's changes to the disk: names typed by the user are checked before they touch
// anything, every operation stays inside the folder shown, nothing is overwritten silently and
// deleting moves to the user's trash instead of destroying.
#include "core/settings/user_folders.h"

#include <ctime>
#include <string>
#include <string_view>

namespace kentra {

enum class NameCheck {
    Ok,
    Empty,
    TooLong,       // more than 255 bytes, the longest name the file systems take
    BadCharacters, // a path separator ('/' or '\'), a control character, "." or ".."
};
// Whether a typed name may name an entry of a folder: one path component, nothing more.
NameCheck checkTypedName(std::string_view name);

// folder + "/" + name when the name passes checkTypedName, else an empty text.
std::string childPath(const std::string& folder, std::string_view name);

// The spelling of an entry of the folder (file or folder) that equals name without regard to
// ASCII case, the exact spelling first; empty when there is none.
std::string existingNameNoCase(const std::string& folder, std::string_view name);

enum class FileOpResult {
    Ok,
    BadName,  // the new name fails checkTypedName
    NotFound, // the entry to change is not there
    Exists,   // the new name is taken
    Refused,  // the root folder, or a folder holding the trash itself
    Failed,   // the system refused (permissions, another file system for the trash, ...)
};

// Renames an entry of the folder. The target must not exist, except as the same entry in other
// letters' case; the check and the rename are one step, so a file appearing meanwhile is kept.
FileOpResult renameInFolder(const std::string& folder, std::string_view from, std::string_view to);
// Renames a folder given by its full path: its last component becomes newName.
FileOpResult renameFolder(const std::string& path, std::string_view newName, std::string* newPath = nullptr);
// Creates one folder (never its parents) named by the user in the folder.
FileOpResult makeFolder(const std::string& folder, std::string_view name);

// The user's trash of the shared desktop layout: $XDG_DATA_HOME/Trash (files/ and info/).
std::string trashFolder(const EnvLookup& env);
// Moves a file or a whole folder into the trash, recording where it came from so it can be
// restored; never deletes anything. A path on another file system than the trash is refused
// (Failed) rather than copied and removed.
FileOpResult moveToTrash(const std::string& path, const EnvLookup& env, std::time_t now = std::time(nullptr));

// The folder that the tree's Delete removes: the selected line's folder, or the current folder
// when the line is the current folder or one of its parents (a parent is never removed whole).
std::string folderToDelete(const std::string& linePath, const std::string& currentFolder);

} // namespace kentra
