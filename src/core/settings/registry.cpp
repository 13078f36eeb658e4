/*
 * Stores registry-style keys and values in one ini file, each key a section. Every access checks
 * open_, so until open succeeds reads give their fallback and writes fail. Key names always pass
 * through normalizeKey, and subkeys are found by matching section names against a case-folded
 * prefix.
 */
#include "core/settings/registry.h"

#include <filesystem>
#include <system_error>

namespace kentra {

std::string Registry::defaultPath(const EnvLookup& env) {
    std::string config = userConfigHome(env);
    return config.empty() ? std::string() : config + "/Kentra/registry.ini";
}

bool Registry::open(const std::string& iniPath) {
    // The reset comes first, so a failed open leaves the registry closed and empty rather than
    // still serving the previous file.
    open_ = false;
    ini_ = IniFile();
    if (iniPath.empty()) return false;
    std::filesystem::path folder = std::filesystem::path(iniPath).parent_path();
    std::error_code ec;
    if (!folder.empty()) {
        std::filesystem::create_directories(folder, ec);
        // The folder must exist so that later saves can create the file.
        if (!std::filesystem::is_directory(folder, ec)) return false;
    }
    if (!ini_.load(iniPath)) {
        // A failed load discards whatever it left behind, so path() and reads show nothing of that
        // file.
        ini_ = IniFile();
        return false;
    }
    open_ = true;
    return true;
}

bool Registry::reload() {
    // A registry that is not open has no file to go back to and stays closed.
    return open_ && open(ini_.path());
}

std::string Registry::normalizeKey(const std::string& key) {
    std::string out;
    for (char c : key) {
        // Leading and doubled backslashes are dropped as they come: "\\A\\\\B\\" becomes "A\\B"
        // once the trailing one is removed below.
        if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
        out += c;
    }
    if (!out.empty() && out.back() == '\\') out.pop_back();
    return out;
}

std::string Registry::readString(const std::string& key, const std::string& name,
                                 const std::string& fallback) const {
    return open_ ? ini_.readString(normalizeKey(key), name, fallback) : fallback;
}

bool Registry::writeString(const std::string& key, const std::string& name, const std::string& value) {
    return open_ && ini_.writeString(normalizeKey(key), name, value);
}

bool Registry::writeStrings(const std::string& key,
                            const std::vector<std::pair<std::string, std::string>>& values) {
    if (!open_) return false;
    const std::string k = normalizeKey(key);
    // With autosave off, the single save at the end writes the file once; each value is still
    // attempted after an earlier one fails.
    ini_.setAutoSave(false);
    bool ok = true;
    for (const auto& [name, value] : values) ok = ini_.writeString(k, name, value) && ok;
    ini_.setAutoSave(true);
    return ini_.save() && ok;
}

bool Registry::valueExists(const std::string& key, const std::string& name) const {
    return open_ && ini_.keyExists(normalizeKey(key), name);
}

bool Registry::eraseValue(const std::string& key, const std::string& name) {
    return open_ && ini_.eraseKey(normalizeKey(key), name);
}

bool Registry::keyExists(const std::string& key) const {
    if (!open_) return false;
    std::string k = normalizeKey(key);
    // A key also exists as the parent of a deeper section: "Software" exists when only
    // "Software\\X" is a section.
    if (ini_.sectionExists(k)) return true;
    return !subkeyNames(k).empty();
}

std::vector<std::string> Registry::subkeyNames(const std::string& key) const {
    std::vector<std::string> out;
    if (!open_) return out;
    // The trailing backslash keeps key "A" from matching section "AB\\C".
    const std::string prefix = foldCase(normalizeKey(key)) + '\\';
    for (const std::string& section : ini_.sections()) {
        std::string s = normalizeKey(section);
        // A section no longer than the prefix is the key itself or a different key, not a subkey.
        if (s.size() <= prefix.size() || foldCase(s.substr(0, prefix.size())) != prefix) continue;
        std::string rest = s.substr(prefix.size());
        rest = rest.substr(0, rest.find('\\')); // a deeper key still names its parent
        bool seen = false;
        // Duplicates compare case-folded, and the spelling of the first section met is kept.
        for (const std::string& o : out) seen = seen || foldCase(o) == foldCase(rest);
        if (!seen) out.push_back(rest);
    }
    return out;
}

} // namespace kentra
