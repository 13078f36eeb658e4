#pragma once
// One section of a language file: the captions and messages of a window, looked up by index.
#include "core/settings/ini_file.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace kentra {

// Language files live in the program directory as "<language>.tdw"; this one completes the others.
inline constexpr char kFallbackLanguage[] = "English";
inline constexpr char kLanguageFileExtension[] = ".tdw";

std::string languageFilePath(const std::string& programDir, const std::string& language);

class TStringTable {
public:
    TStringTable() = default;

    // Reads "<language>.tdw" and "English.tdw" of the folder and takes the section from them.
    // Returns whether the table has entries; missing files leave it empty.
    bool load(const std::string& programDir, const std::string& language, const std::string& section);
    // The same from files already read (windows loading several sections read the files once).
    bool load(const IniFile& languageFile, const IniFile& fallbackFile, const std::string& section);

    // The entry, or an empty text for any index outside 0 .. count() - 1.
    const std::string& text(int index) const;
    // The language file's "Length" for the section (0 when missing or not positive).
    int count() const { return count_; }

private:
    int count_ = 0;
    // Only the entries the files hold are stored, by index: a huge "Length" or one key with a huge
    // index costs nothing.
    std::unordered_map<int, std::string> texts_;
};

} // namespace kentra
