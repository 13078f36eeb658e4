#include "core/settings/string_table.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>

namespace kentra {

namespace {

const std::string kEmpty;

// Highest key of the section that is a plain decimal index, or -1.
long long highestIndex(const IniFile& file, const std::string& section) {
    long long highest = -1;
    for (const std::string& key : file.keys(section)) {
        long long v = -1;
        auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), v);
        if (ec == std::errc() && end == key.data() + key.size() && v > highest) highest = v;
    }
    return highest;
}

void expandLineBreaks(std::string& s) {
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
    count_ = languageFile.readInteger(section, "Length", 0);
    if (count_ <= 0) {
        count_ = 0;
        return false;
    }
    long long stored = std::min<long long>(
        count_, std::max(highestIndex(languageFile, section), highestIndex(fallbackFile, section)) + 1);
    texts_.resize(size_t(stored));
    for (long long k = 0; k < stored; ++k) {
        const std::string key = std::to_string(k);
        std::string t = languageFile.readString(section, key);
        if (t.empty()) t = fallbackFile.readString(section, key);
        expandLineBreaks(t);
        texts_[size_t(k)] = std::move(t);
    }
    return true;
}

const std::string& TStringTable::text(int index) const {
    if (index < 0 || index >= count_ || size_t(index) >= texts_.size()) return kEmpty;
    return texts_[size_t(index)];
}

} // namespace kentra
