/*
 * Reads and writes the file manager's folder, window and view settings in one IniFile section, and
 * chooses the folder to open. Reading clamps stored values to usable ranges. Writing switches
 * auto-save off so every key goes out in a single save, then switches it back on.
 */
#include "core/files/file_manager_settings.h"

#include "core/settings/program_directory.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace kentra {

std::string defaultDesignFolder(const std::string& programDir) {
    return (fs::path(programDir) / kDesignFolderName).string();
}

FileManagerSettings readFileManagerSettings(const IniFile& ini, const std::string& programDir,
                                            int screenWidth, int screenHeight, int windowWidth,
                                            int windowHeight) {
    const char* s = kFileManagerSection;
    FileManagerSettings f;
    f.directoryName = ini.readString(s, "DirectoryName", defaultDesignFolder(programDir));
    // A negative stored index reads as 0.
    f.directoryIndex = std::max(0, ini.readInteger(s, "DirectoryIndex", 0));
    f.compressCheck = ini.readBool(s, "CompressCheck", false);
    // Stored sizes can only enlarge the window: a stored 300 with a window width of 640 reads as
    // 640.
    f.formWidth = std::max(windowWidth, ini.readInteger(s, "FormWidth", windowWidth));
    f.formHeight = std::max(windowHeight, ini.readInteger(s, "FormHeight", windowHeight));
    // Defaults centre the window: screen 1920 and window 640 give left 640.
    f.formLeft = ini.readInteger(s, "FormLeft", (screenWidth - windowWidth) / 2);
    f.formTop = ini.readInteger(s, "FormTop", (screenHeight - windowHeight) / 2);
    f.filter = std::max(0, ini.readInteger(s, "Filter", 0));
    f.viewType = ini.readInteger(s, "ViewType", kLargeView);
    // Any view type outside kLargeView..kReportView falls back to kLargeView.
    if (f.viewType < kLargeView || f.viewType > kReportView) f.viewType = kLargeView;
    return f;
}

bool writeFileManagerSettings(IniFile& ini, const FileManagerSettings& f) {
    const char* s = kFileManagerSection;
    ini.setAutoSave(false);
    ini.writeString(s, "DirectoryName", f.directoryName);
    ini.writeInteger(s, "DirectoryIndex", f.directoryIndex);
    ini.writeBool(s, "CompressCheck", f.compressCheck);
    ini.writeInteger(s, "FormLeft", f.formLeft);
    ini.writeInteger(s, "FormTop", f.formTop);
    ini.writeInteger(s, "FormWidth", f.formWidth);
    ini.writeInteger(s, "FormHeight", f.formHeight);
    ini.writeInteger(s, "Filter", f.filter);
    ini.writeInteger(s, "ViewType", f.viewType);
    const bool saved = ini.save();
    // Auto-save comes back on whether or not the save succeeded.
    ini.setAutoSave(true);
    return saved;
}

std::string folderToShow(const std::string& remembered, const std::string& programDir) {
    std::error_code ec;
    // The error_code overloads do not throw; an error counts as "not a folder".
    if (!remembered.empty() && fs::is_directory(remembered, ec)) return remembered;
    const std::string designs = defaultDesignFolder(programDir);
    // Creation errors are ignored here; the check that follows decides.
    fs::create_directory(designs, ec);
    if (fs::is_directory(designs, ec)) return designs;
    return programDir;
}

} // namespace kentra
