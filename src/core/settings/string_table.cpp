/*
 * Loads one section of a language file into a sparse map from index to text, filling each entry
 * the chosen language leaves empty from the English file. The entry count comes only from the
 * chosen file's Length. Indexes are gathered from the numeric keys of both files below that count,
 * so English can supply entries the chosen language lacks.
 */
#include "core/settings/string_table.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>

namespace kentra {

namespace {

// text() returns a reference, so the empty answer must be an object that outlives every call.
const std::string kEmpty;

// Adds the keys of the section that are plain decimal indexes below count.
void addIndexes(const IniFile& file, const std::string& section, int count, std::vector<int>& out) {
    for (const std::string& key : file.keys(section)) {
        int v = -1;
        auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), v);
        // Only a key that parses completely counts: "12a" and "-1" are skipped, and so is "12"
        // when count is 10.
        if (ec == std::errc() && end == key.data() + key.size() && v >= 0 && v < count) out.push_back(v);
    }
}

void expandLineBreaks(std::string& s) {
    // A literal backslash followed by n becomes CR LF, and the search resumes after the two
    // replacement characters: "a\\nb" gives "a\r\nb".
    for (size_t at = s.find("\\n"); at != std::string::npos; at = s.find("\\n", at + 2))
        s.replace(at, 2, "\r\n");
}

} // namespace

std::string languageFilePath(const std::string& programDir, const std::string& language) {
    return findFileNoCase(programDir, language + kLanguageFileExtension);
}

bool TStringTable::load(const std::string& programDir, const std::string& language,
                        const std::string& section) {
    IniFile fallback(languageFilePath(programDir, kFallbackLanguage));
    // Asking for English reads the same file as both the chosen and the fallback file.
    if (foldCase(language) == foldCase(kFallbackLanguage)) return load(fallback, fallback, section);
    const std::string chosen = languageFilePath(programDir, language);
    // Without the chosen language's file the English one serves, rather than no texts at all.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(chosen, ec)) return load(fallback, fallback, section);
    IniFile lang(chosen);
    return load(lang, fallback, section);
}

bool TStringTable::load(const IniFile& languageFile, const IniFile& fallbackFile,
                        const std::string& section) {
    texts_.clear();
    // Length is read from the chosen file only, so a chosen file without it leaves the table empty
    // even when English has one.
    count_ = languageFile.readInteger(section, "Length", 0);
    if (count_ <= 0) {
        count_ = 0;
        return false;
    }
    std::vector<int> indexes;
    addIndexes(languageFile, section, count_, indexes);
    addIndexes(fallbackFile, section, count_, indexes);
    for (int k : indexes) {
        // An index found in both files is stored once.
        if (texts_.count(k)) continue;
        const std::string key = std::to_string(k);
        std::string t = languageFile.readString(section, key);
        // A missing or blank text in the chosen language takes the English one.
        if (t.empty()) t = fallbackFile.readString(section, key);
        expandLineBreaks(t);
        texts_.emplace(k, std::move(t));
    }
    return true;
}

const std::string& TStringTable::text(int index) const {
    if (index < 0 || index >= count_) return kEmpty;
    const auto it = texts_.find(index);
    return it == texts_.end() ? kEmpty : it->second;
}

} // namespace kentra
