#pragma once
// What the file manager remembers between uses, in "Main.ini" [FileManager].
#include "core/settings/ini_file.h"

#include <string>

namespace kentra {

inline constexpr char kFileManagerSection[] = "FileManager";

enum FileViewType { kLargeView = 0, kSmallView = 1, kListView = 2, kReportView = 3 };

struct FileManagerSettings {
    std::string directoryName;
    int directoryIndex = 0;
    bool compressCheck = false;
    int formLeft = 0, formTop = 0, formWidth = 0, formHeight = 0;
    int filter = 0;
    int viewType = kLargeView;
};

// The designs' own folder: "tricot" in the program directory.
std::string defaultDesignFolder(const std::string& programDir);

// Reads the section. Missing keys take the defaults: the designs' folder, the window centred on
// the screen at its own size, filter index and view type 0. A view type out of 0..3 and a
// negative index read as 0; a size below the window's minimum reads as that minimum.
FileManagerSettings readFileManagerSettings(const IniFile& ini, const std::string& programDir,
                                            int screenWidth, int screenHeight, int windowWidth,
                                            int windowHeight);
// Writes every key of the section and saves the file once. False when it could not be saved.
bool writeFileManagerSettings(IniFile& ini, const FileManagerSettings& s);

// The folder to show: the remembered one when it still exists, else the designs' folder (made
// when missing), else the program directory itself.
std::string folderToShow(const std::string& remembered, const std::string& programDir);

} // namespace kentra
