/*
 * TempFolder makes a unique folder under the system temp directory and removes it, with everything
 * in it, when destroyed. Its operator/ joins a name on with a slash as plain strings, so results
 * compare directly with std::string paths. writeFile creates the parent folders before writing raw
 * bytes. readFile returns a file's whole content, or an empty string when it cannot be opened.
 * fakeEnvironment answers only HOME and the two XDG variables.
 */
#pragma once
// Temporary folders and a fake environment, so no test touches the real home.
#include "core/settings/user_folders.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace kentra::test {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kentra-settings-XXXXXX").string();
        // mkdtemp fills in the trailing XXXXXX in place, so the string's own buffer is passed. On
        // failure path_ stays empty, and the destructor then removes nothing.
        char* made = ::mkdtemp(pattern.data());
        path_ = made ? made : "";
    }
    ~TempFolder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    // Copying is deleted so two objects never remove the same folder.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// HOME and both XDG folders inside the given folder.
inline EnvLookup fakeEnvironment(const std::string& root) {
    std::map<std::string, std::string> vars{
        {"HOME", root + "/home"}, {"XDG_CONFIG_HOME", root + "/config"}, {"XDG_DATA_HOME", root + "/data"}};
    // The map is captured by value, so the lookup keeps working after this function returns.
    return [vars](const std::string& name) -> std::optional<std::string> {
        auto it = vars.find(name);
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
}

} // namespace kentra::test
