/*
 * Resolves the user's XDG configuration and data folders through an injected lookup. The XDG
 * variable is used when it holds an absolute path, otherwise HOME plus the standard subfolder,
 * otherwise the result is empty.
 */
#include "core/settings/user_folders.h"

#include <cstdlib>

namespace kentra {

EnvLookup systemEnvironment() {
    return [](const std::string& name) -> std::optional<std::string> {
        const char* v = std::getenv(name.c_str());
        if (!v) return std::nullopt;
        return std::string(v);
    };
}

namespace {

// The XDG rules ignore relative values.
std::string absoluteOrEmpty(const std::optional<std::string>& v) {
    return v && !v->empty() && v->front() == '/' ? *v : std::string();
}

std::string xdgFolder(const EnvLookup& env, const char* variable, const char* underHome) {
    // An empty lookup function gives an empty folder without being called.
    if (!env) return {};
    std::string v = absoluteOrEmpty(env(variable));
    if (!v.empty()) return v;
    std::string home = absoluteOrEmpty(env("HOME"));
    if (home.empty()) return {};
    // One trailing slash is dropped so "/home/a/" gives "/home/a/.config".
    if (home.back() == '/') home.pop_back();
    return home + underHome;
}

} // namespace

std::string userConfigHome(const EnvLookup& env) {
    return xdgFolder(env, "XDG_CONFIG_HOME", "/.config");
}

std::string userDataHome(const EnvLookup& env) {
    return xdgFolder(env, "XDG_DATA_HOME", "/.local/share");
}

} // namespace kentra
