#pragma once
// The machine-wide registry key of the Windows program, kept as an ini file in the user's
// configuration folder: one section per key. The program key's subkeys ("Common",
// "Recent Files") are sections of their own name; any other key is a section named by its full
// path without the outer backslashes (for example "SOFTWARE\Brisel\Lumetra\3.0").
#include "core/settings/ini_file.h"
#include "core/settings/user_folders.h"

#include <string>
#include <utility>
#include <vector>

namespace kentra {

// The program key as the Windows program names it.
inline constexpr char kProgramKey[] = "\\Software\\Brisel\\Kentra\\";
inline constexpr char kRegCommon[] = "Common";
inline constexpr char kRegRecentFiles[] = "Recent Files";
inline constexpr char kRegDefaultDir[] = "Defaultdir";
inline constexpr char kRegDefaultFontName[] = "DefaultFontName";

class Registry {
public:
    // Not open: every read gives its fallback and every write fails.
    Registry() = default;

    // $XDG_CONFIG_HOME/Kentra/registry.ini (default ~/.config/Kentra/registry.ini); empty when no
    // configuration folder can be found.
    static std::string defaultPath(const EnvLookup& env);

    // Opens the key file, creating its folder when missing. A missing file is an empty key.
    bool open(const std::string& iniPath);
    bool openDefault(const EnvLookup& env) { return open(defaultPath(env)); }
    bool isOpen() const { return open_; }
    const std::string& path() const { return ini_.path(); }

    // Re-reads the file, so that values written by another instance are seen.
    bool reload();

    std::string readString(const std::string& key, const std::string& name,
                           const std::string& fallback = {}) const;
    bool writeString(const std::string& key, const std::string& name, const std::string& value);
    // Several values of one key, saved once.
    bool writeStrings(const std::string& key, const std::vector<std::pair<std::string, std::string>>& values);
    bool valueExists(const std::string& key, const std::string& name) const;
    bool eraseValue(const std::string& key, const std::string& name);
    bool keyExists(const std::string& key) const;
    // Names of the keys directly below a key, in file order.
    std::vector<std::string> subkeyNames(const std::string& key) const;

    // "\\A\\B\\" and "A\\B" name the same key; doubled backslashes collapse.
    static std::string normalizeKey(const std::string& key);

private:
    IniFile ini_;
    bool open_ = false;
};

} // namespace kentra
