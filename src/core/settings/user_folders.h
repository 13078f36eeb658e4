#pragma once
// Per-user folders of the XDG layout, resolved through an environment lookup so tests can point
// them at temporary folders.
#include <functional>
#include <optional>
#include <string>

namespace kentra {

// Returns the value of an environment variable, or nothing when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;

// Reads the process environment.
EnvLookup systemEnvironment();

// $XDG_CONFIG_HOME, else $HOME/.config; empty when neither gives an absolute path.
std::string userConfigHome(const EnvLookup& env);
// $XDG_DATA_HOME, else $HOME/.local/share; empty when neither gives an absolute path.
std::string userDataHome(const EnvLookup& env);

} // namespace kentra
